/*
 * Runs a caller's script inside a fixed PowerShell wrapper that takes its input as one base64 line
 * from standard input. run uses one budget to start the process, write the line and wait for the
 * exit, then returns the collected output. Any failure ends in cleanUp and nullopt.
 */
#include "platform/powershell_runner.h"

#include <memory>

#include "platform/powershell_arguments.h"
#include "platform/utf8_output_collector.h"

namespace orvek {

namespace {

// UTF8Encoding($false, $true) writes no byte-order mark and throws on invalid bytes, which the
// catch turns into exit 65. The head ends inside a script block that kWrapperTail closes.
const QString kWrapperHead = QStringLiteral(
    "$ErrorActionPreference = 'Stop'\n"
    "$ProgressPreference = 'SilentlyContinue'\n"
    "$orvekUtf8 = [Text.UTF8Encoding]::new($false, $true)\n"
    "[Console]::OutputEncoding = $orvekUtf8\n"
    "$orvekInputLine = [Console]::In.ReadLine()\n"
    "if ($null -eq $orvekInputLine) { exit 64 }\n"
    "try {\n"
    "  $orvekInputText = $orvekUtf8.GetString(\n"
    "    [Convert]::FromBase64String($orvekInputLine)\n"
    "  )\n"
    "}\n"
    "catch {\n"
    "  exit 65\n"
    "}\n"
    "try {\n"
    "  & {\n");

// With ErrorActionPreference Stop, any script error reaches this catch and exits 70. The finally
// drops both input variables.
const QString kWrapperTail = QStringLiteral(
    "  }\n"
    "}\n"
    "catch {\n"
    "  exit 70\n"
    "}\n"
    "finally {\n"
    "  $orvekInputText = $null\n"
    "  $orvekInputLine = $null\n"
    "}\n");

QDeadlineTimer after(std::chrono::milliseconds limit) {
    return QDeadlineTimer(limit);
}

}  // namespace

QString powerShellWrapper(const QString& script) {
    // The newline keeps a script whose last line is a comment from swallowing the closing brace.
    return kWrapperHead + script + u'\n' + kWrapperTail;
}

PowerShellRunner::PowerShellRunner(ProcessLauncher& launcher, const Environment& environment,
                                   PowerShellLimits limits)
    : launcher_(launcher), environment_(environment), limits_(limits) {
}

std::optional<QString> PowerShellRunner::windowsPowerShellPath() const {
    const QString systemRoot = environment_.trimmedVariable(QStringLiteral("SystemRoot"));
    // Example: SystemRoot " C:\Windows " trims to C:\Windows and gives
    // C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe.
    if (systemRoot.isEmpty() || systemRoot.contains(u'"')) {
        return std::nullopt;
    }
    return systemRoot + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
}

QCoro::Task<std::optional<QString>> PowerShellRunner::runPowerShellWithInput(QString script,
                                                                             QString input) {
    try {
        const std::optional<QString> program = windowsPowerShellPath();
        const QByteArray bytes = input.toUtf8();
        // The limit applies to the UTF-8 bytes before base64 grows them. 65536 bytes become 87384
        // characters plus the newline.
        if (!program || bytes.size() > kMaxInputBytes) {
            co_return std::nullopt;
        }
        co_return co_await run(*program, powerShellWrapper(script), bytes.toBase64() + '\n');
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> PowerShellRunner::run(QString program, QString wrapper,
                                                          QByteArray inputLine) {
    // One deadline covers start, write and exit together, so a slow start leaves the script less
    // time.
    const QDeadlineTimer budget = after(limits_.budget);
    auto output = std::make_shared<Utf8OutputCollector>(kMaxOutputBytes);
    const QStringList arguments = PowerShellArguments().bypassExecutionPolicy().command(wrapper);
    // Named, not a temporary: g++ 12 destroys some temporaries of a co_await
    // expression twice.
    ProcessLauncher::OutputHandler onOutput = [output](const QByteArray& chunk) {
        return output->take(chunk);
    };
    const std::unique_ptr<ChildProcess> child =
        co_await launcher_.start(program, arguments, std::move(onOutput), budget);
    if (!child) {
        co_return std::nullopt;
    }

    // Output may already have been refused while the process started.
    std::optional<int> exitCode;
    if (output->valid()) {
        const bool delivered = co_await child->write(inputLine, budget);
        if (delivered) {
            exitCode = co_await child->waitForExit(budget);
        }
    }
    if (!exitCode || !output->valid()) {
        co_await cleanUp(*child);
        co_return std::nullopt;
    }
    co_await child->closeInput(after(limits_.closeInputLimit));

    // The exit has been seen, so the output is complete.
    const std::optional<QString> text = output->text();
    // A zero exit that printed only whitespace still counts as a failure.
    if (*exitCode != 0 || !text || text->trimmed().isEmpty()) {
        co_return std::nullopt;
    }
    co_return text->trimmed();
}

QCoro::Task<void> PowerShellRunner::cleanUp(ChildProcess& child) {
    // Killing first keeps the next two waits from lasting the length of a running script. Each has
    // its own short deadline, since the budget may already be spent.
    child.kill();
    co_await child.closeInput(after(limits_.closeInputLimit));
    co_await child.waitForExit(after(limits_.exitAfterKillLimit));
}

}  // namespace orvek
