/*
 * Waits for a child that takes no input, killing it and briefly reaping it if it outlasts its
 * deadline.
 */
#include "platform/child_exit.h"

namespace orvek {

QCoro::Task<std::optional<int>> exitCodeWithoutInput(ChildProcess& child, QDeadlineTimer deadline,
                                                     std::chrono::milliseconds reapLimit) {
    co_await child.closeInput(deadline);
    const std::optional<int> exitCode = co_await child.waitForExit(deadline);
    if (!exitCode) {
        child.kill();
        co_await child.waitForExit(QDeadlineTimer(reapLimit));
    }
    // The code from before any kill is returned, so a killed child always yields none.
    co_return exitCode;
}

}  // namespace orvek
