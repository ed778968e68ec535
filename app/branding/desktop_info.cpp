#include "branding/desktop_info.h"

#include <memory>

#include "platform/child_exit.h"
#include "platform/powershell_arguments.h"
#include "platform/small_file.h"
#include "platform/task_scope.h"
#include "platform/windows_path.h"

namespace orvek {

namespace {

const QString kRunKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kRunValue = QStringLiteral("ORVEK Desktop Info");
const QString kScriptFolder = QStringLiteral("desktop_info");

// The output is not used; taking it keeps the pipe from filling up.
bool dropOutput(const QByteArray&) {
    return true;
}

// Holds a script that outlasted its limit until it ends by itself (or the
// application closes, which ends every child).
QCoro::Task<void> leaveRunning(std::unique_ptr<ChildProcess> child) {
    co_await child->waitForExit(QDeadlineTimer(QDeadlineTimer::Forever));
}

}  // namespace

DesktopInfo::DesktopInfo(ProcessLauncher& launcher, const Environment& environment,
                         TaskScope& tasks, DesktopInfoLimits limits)
    : launcher_(launcher), environment_(environment), tasks_(tasks), limits_(limits) {
}

QStringList DesktopInfo::registryQueryArguments() {
    return {QStringLiteral("query"), kRunKey, QStringLiteral("/v"), kRunValue};
}

QStringList DesktopInfo::scriptArguments(const QString& scriptPath, bool value) {
    // PowerShell opens the file itself, so it gets the platform's form.
    QStringList arguments =
        PowerShellArguments().bypassExecutionPolicy().hiddenWindow().file(toNativePath(scriptPath));
    if (value) {
        arguments.append(QStringLiteral("-ForceEnable"));
    }
    return arguments;
}

QCoro::Task<bool> DesktopInfo::readEnabled() const {
    const std::optional<QString> program =
        windowsSystemProgram(environment_, QStringLiteral("reg.exe"));
    if (!program) {
        throw DesktopInfoFailure("SystemRoot unusable");
    }
    const QDeadlineTimer deadline(limits_.registryQuery);
    // Named, not a temporary: g++ 12 mishandles some temporaries of a
    // co_await expression.
    ProcessLauncher::OutputHandler onOutput = &dropOutput;
    const QStringList arguments = registryQueryArguments();
    const std::unique_ptr<ChildProcess> child =
        co_await launcher_.start(*program, arguments, std::move(onOutput), deadline);
    if (!child) {
        throw DesktopInfoFailure("reg.exe did not start");
    }
    const std::optional<int> exitCode =
        co_await exitCodeWithoutInput(*child, deadline, limits_.exitAfterKill);
    if (!exitCode && deadline.hasExpired()) {
        throw DesktopInfoFailure("reg.exe timed out");
    }
    // A crash is one more exit that did not find the value.
    co_return exitCode == 0;
}

std::optional<QString> DesktopInfo::findControlScript(bool value) const {
    const QString name = value ? QStringLiteral("Install.ps1") : QStringLiteral("Uninstall.ps1");
    for (const QString& folder : {environment_.programFolder(), environment_.workingFolder()}) {
        // A blank folder would make the path relative to the drive's root.
        if (folder.trimmed().isEmpty()) {
            continue;
        }
        const QString candidate = joinWindowsPath(joinWindowsPath(folder, kScriptFolder), name);
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> DesktopInfo::runControlScript(bool value) const {
    const std::optional<QString> script = findControlScript(value);
    if (!script) {
        throw DesktopInfoFailure("Control script not found");
    }
    const std::optional<QString> program = windowsSystemProgram(
        environment_, QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe"));
    if (!program) {
        throw DesktopInfoFailure("SystemRoot unusable");
    }
    const QDeadlineTimer deadline(limits_.script);
    ProcessLauncher::OutputHandler onOutput = &dropOutput;
    const QStringList arguments = scriptArguments(*script, value);
    std::unique_ptr<ChildProcess> child =
        co_await launcher_.start(*program, arguments, std::move(onOutput), deadline);
    if (!child) {
        throw DesktopInfoFailure("PowerShell did not start");
    }
    // The scripts read nothing; a closed input keeps a prompt from waiting.
    co_await child->closeInput(deadline);
    const std::optional<int> exitCode = co_await child->waitForExit(deadline);
    if (!exitCode) {
        if (deadline.hasExpired()) {
            tasks_.start(leaveRunning(std::move(child)));
            throw DesktopInfoFailure("Control script timed out");
        }
        throw DesktopInfoFailure("Control script crashed");
    }
    if (*exitCode != 0) {
        throw DesktopInfoFailure("Control script failed");
    }
}

}  // namespace orvek
