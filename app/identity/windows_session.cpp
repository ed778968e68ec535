/*
 * Runs Windows PowerShell once to print this process's session number and parses its output,
 * giving -1 on any failure. queryWindowsSessionId handles a missing path and catches every
 * exception. query runs the child under one deadline and reads the output only after a zero exit.
 */
#include "identity/windows_session.h"

#include <QByteArray>
#include <memory>

#include "platform/child_exit.h"
#include "platform/powershell_arguments.h"

namespace orvek {

namespace {

// More than any session number can take: such output is not one.
constexpr qsizetype kMaxOutputBytes = 64;

int parseSessionId(const QByteArray& output) {
    bool isNumber = false;
    // Parses the trimmed text as decimal: output "2\r\n" gives 2, while "abc" or "-3" gives -1.
    const int session = QString::fromUtf8(output).trimmed().toInt(&isNumber, 10);
    return isNumber && session >= 0 ? session : -1;
}

QCoro::Task<int> query(ProcessLauncher& launcher, QString powerShell,
                       WindowsSessionQueryLimits limits) {
    const QDeadlineTimer deadline(limits.query);
    const QStringList arguments = PowerShellArguments().command(QStringLiteral(
        "[Console]::Out.Write([System.Diagnostics.Process]::GetCurrentProcess().SessionId)"));
    auto output = std::make_shared<QByteArray>();
    ProcessLauncher::OutputHandler onOutput = [output](const QByteArray& chunk) {
        output->append(chunk);
        // Returning false once more than 64 bytes have arrived refuses further output, which ends
        // the child instead of buffering without limit.
        return output->size() <= kMaxOutputBytes;
    };
    const std::unique_ptr<ChildProcess> child =
        co_await launcher.start(powerShell, arguments, std::move(onOutput), deadline);
    if (!child) {
        co_return -1;
    }
    const std::optional<int> exitCode =
        co_await exitCodeWithoutInput(*child, deadline, limits.exitAfterKill);
    // Output is parsed only after exit code 0; a timeout, crash or non-zero exit gives -1,
    // whatever was printed.
    co_return exitCode == 0 ? parseSessionId(*output) : -1;
}

}  // namespace

QCoro::Task<int> queryWindowsSessionId(ProcessLauncher& launcher, std::optional<QString> powerShell,
                                       WindowsSessionQueryLimits limits) {
    if (!powerShell) {
        co_return -1;
    }
    try {
        co_return co_await query(launcher, *powerShell, limits);
    } catch (...) {
        co_return -1;
    }
}

}  // namespace orvek
