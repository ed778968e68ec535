#pragma once

#include <QString>
#include <QStringList>

namespace orvek {

// The argument list of one powershell.exe run: always without logo, profile
// and prompts, then the switches in the order the caller adds them, and last
// the command text or the script file.
class PowerShellArguments {
public:
    PowerShellArguments()
        : arguments_{QStringLiteral("-NoLogo"), QStringLiteral("-NoProfile"),
                     QStringLiteral("-NonInteractive")} {}

    // -ExecutionPolicy Bypass: our own scripts run whatever the machine's policy.
    PowerShellArguments& bypassExecutionPolicy() {
        arguments_ << QStringLiteral("-ExecutionPolicy") << QStringLiteral("Bypass");
        return *this;
    }
    // -WindowStyle Hidden: no console flashes up in front of the customer.
    PowerShellArguments& hiddenWindow() {
        arguments_ << QStringLiteral("-WindowStyle") << QStringLiteral("Hidden");
        return *this;
    }

    // Ends the list with -Command and the text to run.
    QStringList command(const QString& text) const {
        return QStringList(arguments_) << QStringLiteral("-Command") << text;
    }
    // Ends the list with -File and the script's path; the caller may append
    // the script's own parameters.
    QStringList file(const QString& path) const {
        return QStringList(arguments_) << QStringLiteral("-File") << path;
    }

private:
    QStringList arguments_;
};

}  // namespace orvek
