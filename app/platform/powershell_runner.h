#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/environment.h"
#include "platform/process_launcher.h"

namespace orvek {

// Time limits of one PowerShell run.
struct PowerShellLimits {
    // The whole run, measured from just before the process starts.
    std::chrono::milliseconds budget{20'000};
    // Closing standard input after the exit, and after a failure.
    std::chrono::milliseconds closeInputLimit{2'000};
    // Waiting for the exit after a failure has killed the process.
    std::chrono::milliseconds exitAfterKillLimit{2'000};
};

// The fixed wrapper around a caller's script: it reads one base64 line from
// standard input into $orvekInputText, runs the script and exits with 64 (no
// line), 65 (bad base64 or UTF-8), 70 (the script failed) or 0.
QString powerShellWrapper(const QString& script);

// Runs short Windows PowerShell scripts whose input must never stand on a
// command line: the input travels through standard input instead.
class PowerShellRunner {
public:
    // Largest input, as UTF-8 bytes.
    static constexpr qsizetype kMaxInputBytes = 65536;
    // Largest standard output: far above any answer a script gives. More
    // fails the run and kills the process at once.
    static constexpr qsizetype kMaxOutputBytes = 1024 * 1024;

    // The launcher and the environment must outlive the runner.
    PowerShellRunner(ProcessLauncher& launcher, const Environment& environment,
                     PowerShellLimits limits = {});

    // SystemRoot + "\System32\WindowsPowerShell\v1.0\powershell.exe"; none when
    // SystemRoot is missing, blank or holds a double quote.
    std::optional<QString> windowsPowerShellPath() const;

    // The script's trimmed standard output when PowerShell exits with 0 and
    // the output is valid UTF-8, not blank and not over kMaxOutputBytes; none
    // on every failure. Never throws. The runner must outlive the call.
    QCoro::Task<std::optional<QString>> runPowerShellWithInput(QString script, QString input);

private:
    QCoro::Task<std::optional<QString>> run(QString program, QString wrapper, QByteArray inputLine);
    QCoro::Task<void> cleanUp(ChildProcess& child);

    ProcessLauncher& launcher_;
    const Environment& environment_;
    PowerShellLimits limits_;
};

}  // namespace orvek
