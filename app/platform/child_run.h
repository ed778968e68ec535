#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/output_collector.h"
#include "platform/process_launcher.h"
#include "platform/run_stop.h"

namespace orvek {

// How a child that was sent nothing ended.
struct ChildRun {
    // False: it could not be started before the deadline.
    bool started = false;
    // The code of a normal exit; none when it was not started, ran out of
    // time, crashed or was killed (refused output kills it).
    std::optional<int> exitCode;
    // The deadline passed before it exited; it was killed then.
    bool timedOut = false;
};

// Starts the program, collects its standard output and standard error at the
// same time as they arrive, closes its input and waits for its exit until the
// deadline. One still running then, or when stop is used, is killed and
// reaped for at most reapLimit. The launcher must outlive the call.
QCoro::Task<ChildRun> runCollectingOutput(ProcessLauncher& launcher, QString program,
                                          QStringList arguments,
                                          std::shared_ptr<OutputCollector> output,
                                          std::shared_ptr<OutputCollector> errorOutput,
                                          QDeadlineTimer deadline,
                                          std::chrono::milliseconds reapLimit,
                                          std::shared_ptr<RunStop> stop = nullptr);

}  // namespace orvek
