#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/process_launcher.h"

namespace orvek {

class TaskScope;

// Time limits of the branding block's state read and of its scripts.
struct DesktopInfoLimits {
    // reg.exe's query, start to exit.
    std::chrono::milliseconds registryQuery{8'000};
    // A switching script, start to exit; one still running then is left to
    // finish on its own.
    std::chrono::milliseconds script{60'000};
    // Reaping reg.exe after it was killed at its limit.
    std::chrono::milliseconds exitAfterKill{2'000};
};

// Why the state could not be read or a script did not switch the block. The
// texts are never shown: the control has one message for every failure.
class DesktopInfoFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The company's information block on the wallpaper: whether it is on (a value
// in the user's logon-start list) and the installed scripts that switch it.
// A cheap copy; what it refers to must outlive every call.
class DesktopInfo {
public:
    DesktopInfo(ProcessLauncher& launcher, const Environment& environment, TaskScope& tasks,
                DesktopInfoLimits limits = {});

    // reg.exe's arguments: the logon-start key and the block's value.
    static QStringList registryQueryArguments();
    // PowerShell's arguments for the script; the install script also gets
    // "-ForceEnable".
    static QStringList scriptArguments(const QString& scriptPath, bool value);

    // True when reg.exe finds the value (exit code 0), false for any other
    // exit code or a crash; throws DesktopInfoFailure when reg.exe cannot be
    // started or outlasts its limit (it is then killed: a query changes
    // nothing). Keep this object alive until the call ends.
    QCoro::Task<bool> readEnabled() const;

    // desktop_info\Install.ps1 (value true) or desktop_info\Uninstall.ps1
    // beside the program, else in the working folder; none when neither is
    // a file.
    std::optional<QString> findControlScript(bool value) const;

    // Runs the script for value and returns once it exited with 0; throws
    // DesktopInfoFailure when there is no script, it cannot be started, it
    // fails, or it outlasts its limit. A script cut off by the limit is not
    // stopped: it may be halfway through changing the wallpaper. Keep this
    // object alive until the call ends.
    QCoro::Task<void> runControlScript(bool value) const;

private:
    ProcessLauncher& launcher_;
    const Environment& environment_;
    TaskScope& tasks_;
    DesktopInfoLimits limits_;
};

}  // namespace orvek
