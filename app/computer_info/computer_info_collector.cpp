/*
 * Runs the description script in PowerShell and turns its result into a ComputerInfo or a
 * ComputerInfoFailure. Standard output and standard error are collected as UTF-8, under a byte cap
 * and a deadline. collectComputerInfo handles the process, and the static decode, which needs no
 * process, handles the text. Failures are checked in a fixed order: start, refused output, no exit
 * code (timeout or crash), invalid UTF-8, and then, in decode, the exit code and the JSON.
 */
#include "computer_info/computer_info_collector.h"

#include <memory>

#include "computer_info/computer_info_script.h"
#include "platform/child_run.h"
#include "platform/json_decode.h"
#include "platform/powershell_arguments.h"
#include "platform/utf8_output_collector.h"
#include "platform/windows_path.h"

namespace orvek {

namespace {

using Kind = ComputerInfoFailure::Kind;

}  // namespace

ComputerInfoCollector::ComputerInfoCollector(ProcessLauncher& launcher,
                                             const Environment& environment,
                                             ComputerInfoLimits limits)
    : launcher_(launcher), environment_(environment), limits_(limits) {
}

QStringList ComputerInfoCollector::arguments() {
    return PowerShellArguments().bypassExecutionPolicy().hiddenWindow().command(
        computerInfoScript());
}

QCoro::Task<ComputerInfo> ComputerInfoCollector::collectComputerInfo(
    std::shared_ptr<RunStop> stop) {
    // The program path is built from the environment. When it cannot be built, the run fails as
    // Kind::start before anything is launched.
    const std::optional<QString> program = windowsSystemProgram(
        environment_, QStringLiteral("WindowsPowerShell\\v1.0\\powershell.exe"));
    if (!program) {
        throw ComputerInfoFailure(Kind::start, QStringLiteral("SystemRoot unusable"));
    }
    // The deadline starts here, so it covers launching as well as running.
    const QDeadlineTimer deadline(limits_.run);
    // Output and errors get separate collectors, each capped at 4 MiB. They are shared with the
    // run, so they stay alive across its awaits.
    auto output = std::make_shared<Utf8OutputCollector>(kMaxOutputBytes);
    auto errors = std::make_shared<Utf8OutputCollector>(kMaxOutputBytes);
    // Named, not temporaries: g++ 12 mishandles some temporaries of a
    // co_await expression.
    const std::shared_ptr<OutputCollector> outputSink = output;
    const std::shared_ptr<OutputCollector> errorSink = errors;
    const QString powerShell = *program;
    const QStringList args = arguments();
    // A run still going at the limit is killed rather than left to finish
    // unseen; refused output has killed it already.
    const ChildRun run =
        co_await runCollectingOutput(launcher_, powerShell, args, outputSink, errorSink, deadline,
                                     limits_.exitAfterKill, std::move(stop));
    if (!run.started) {
        throw ComputerInfoFailure(Kind::start, QStringLiteral("PowerShell did not start"));
    }
    const std::optional<int> exitCode = run.exitCode;
    // Refused output is checked before the exit code, because an overflow kills the run and would
    // otherwise be reported as a crash or a timeout.
    if (!output->valid() || !errors->valid()) {
        throw ComputerInfoFailure(Kind::decoding, QStringLiteral("Output refused"));
    }
    if (!exitCode) {
        if (run.timedOut) {
            throw ComputerInfoFailure(Kind::timeout, QStringLiteral("PowerShell timed out"));
        }
        throw ComputerInfoFailure(Kind::process, QStringLiteral("PowerShell crashed"));
    }
    const std::optional<QString> text = output->text();
    const std::optional<QString> errorText = errors->text();
    if (!text || !errorText) {
        throw ComputerInfoFailure(Kind::decoding, QStringLiteral("Output not UTF-8"));
    }
    // The host name fills in a missing computer_name.
    co_return decode(*exitCode, *text, *errorText, environment_.hostName());
}

ComputerInfo ComputerInfoCollector::decode(int exitCode, const QString& output,
                                           const QString& errorOutput, const QString& hostName) {
    // The JSON is cut from the first { to the last }, so text printed before or after it is
    // ignored. Example: for "warning\n{…}\n" only the braced part is parsed.
    const QString trimmed = output.trimmed();
    const qsizetype first = trimmed.indexOf(u'{');
    const qsizetype last = trimmed.lastIndexOf(u'}');
    // A nonzero exit, or output with no { before a }, is a process failure. Its message is the
    // trimmed error output, or a fixed text when that output is empty.
    if (exitCode != 0 || first < 0 || first >= last) {
        const QString reason = errorOutput.trimmed();
        throw ComputerInfoFailure(Kind::process,
                                  reason.isEmpty()
                                      ? QStringLiteral("Windows не вернула сведения о компьютере.")
                                      : reason);
    }
    const std::optional<nlohmann::json> value =
        decodeJson(trimmed.mid(first, last - first + 1).toUtf8());
    if (!value) {
        throw ComputerInfoFailure(Kind::format, QStringLiteral("Not JSON"));
    }
    if (!value->is_object()) {
        throw ComputerInfoFailure(Kind::format,
                                  QStringLiteral("Windows вернула сведения в неверном формате."));
    }
    return ComputerInfo::fromJson(*value, hostName);
}

}  // namespace orvek
