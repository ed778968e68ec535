/*
 * Starts child processes through QtChildProcess and keeps a QPointer to each one's QProcess, so
 * close() can kill those still running. Entries for processes already deleted are pruned at each
 * start. A child that fails to start is destroyed and an empty pointer is returned, the same
 * result as after close().
 */
#include "qt_process_launcher.h"

#include <algorithm>

#include "qt_child_process.h"

namespace orvek {

QCoro::Task<std::unique_ptr<ChildProcess>> QtProcessLauncher::start(QString program,
                                                                    QStringList arguments,
                                                                    OutputHandler onOutput,
                                                                    QDeadlineTimer deadline,
                                                                    OutputHandler onErrorOutput) {
    if (closed_) {
        co_return std::unique_ptr<ChildProcess>();
    }
    // Without this pruning, children_ would grow by one entry per start for the launcher's whole
    // life.
    std::erase_if(children_, [](const QPointer<QProcess>& child) { return child.isNull(); });
    auto child = std::make_unique<QtChildProcess>(std::move(onOutput), std::move(onErrorOutput));
    children_.emplace_back(&child->process());
    const bool started = co_await child->start(std::move(program), std::move(arguments), deadline);
    if (!started) {
        child.reset();
    }
    co_return std::unique_ptr<ChildProcess>(std::move(child));
}

void QtProcessLauncher::close() {
    closed_ = true;
    for (const QPointer<QProcess>& child : children_) {
        if (child && child->state() != QProcess::NotRunning) {
            child->kill();
        }
    }
}

}  // namespace orvek
