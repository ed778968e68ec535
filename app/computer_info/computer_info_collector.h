#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "computer_info/computer_info.h"
#include "platform/environment.h"
#include "platform/process_launcher.h"
#include "platform/run_stop.h"

namespace orvek {

struct ComputerInfoLimits {
    // The whole PowerShell run; a run still going then is killed.
    std::chrono::milliseconds run{60'000};
    // Reaping the process after it was killed.
    std::chrono::milliseconds exitAfterKill{2'000};
};

// Why a collection gave no description. The messages are never shown: the
// dialog has one text for every failure.
class ComputerInfoFailure : public std::runtime_error {
public:
    enum class Kind {
        start,     // PowerShell could not be started
        decoding,  // output not UTF-8, or more than allowed
        timeout,   // the run outlasted its limit
        process,   // a failed exit, or nothing braced in the output
        format,    // the braced text is not JSON, or not an object
    };

    ComputerInfoFailure(Kind kind, QString message)
        : std::runtime_error(message.toStdString()), kind_(kind), message_(std::move(message)) {}

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }

private:
    Kind kind_;
    QString message_;
};

// Runs the description script in Windows PowerShell and decodes its answer.
class ComputerInfoCollector {
public:
    // Far above any computer's description; more fails the run and kills it.
    static constexpr qsizetype kMaxOutputBytes = 4 * 1024 * 1024;

    // The launcher and the environment must outlive the collector.
    ComputerInfoCollector(ProcessLauncher& launcher, const Environment& environment,
                          ComputerInfoLimits limits = {});

    // The switches and the script, in the order PowerShell is given them.
    static QStringList arguments();

    // A description of this computer; throws ComputerInfoFailure, also when
    // stop ends the run. The collector must outlive the call.
    QCoro::Task<ComputerInfo> collectComputerInfo(std::shared_ptr<RunStop> stop = nullptr);

    // The description in a run's standard output once it exited with
    // exitCode; throws ComputerInfoFailure.
    static ComputerInfo decode(int exitCode, const QString& output, const QString& errorOutput,
                               const QString& hostName);

private:
    ProcessLauncher& launcher_;
    const Environment& environment_;
    ComputerInfoLimits limits_;
};

}  // namespace orvek
