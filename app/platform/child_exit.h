#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <chrono>
#include <optional>

#include "platform/child_process.h"

namespace orvek {

// For a child that is sent nothing: closes its input, so that it cannot wait
// for any, and waits for its exit code until the deadline. One still running
// then is killed and reaped, for at most reapLimit. None when it ran out of
// time, crashed or was killed.
QCoro::Task<std::optional<int>> exitCodeWithoutInput(ChildProcess& child, QDeadlineTimer deadline,
                                                     std::chrono::milliseconds reapLimit);

}  // namespace orvek
