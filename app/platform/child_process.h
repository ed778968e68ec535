#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <optional>

namespace orvek {

// A started child process. Every wait ends at its deadline at the latest.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    // Writes the bytes to standard input and waits until all have left for
    // the child. False on a write error, an exit or the deadline.
    virtual QCoro::Task<bool> write(QByteArray data, QDeadlineTimer deadline) = 0;

    // Closes standard input once pending bytes are out; false when that does
    // not happen before the deadline.
    virtual QCoro::Task<bool> closeInput(QDeadlineTimer deadline) = 0;

    // The code of a normal exit; nullopt when the deadline passes first or
    // the process crashed or was killed.
    virtual QCoro::Task<std::optional<int>> waitForExit(QDeadlineTimer deadline) = 0;

    // Ends the process at once; waitForExit() then reaps it.
    virtual void kill() = 0;
};

}  // namespace orvek
