#include "platform/task_scope.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <exception>

Q_LOGGING_CATEGORY(lcTasks, "orvek.tasks")

namespace orvek {

void TaskScope::start(QCoro::Task<void> task) {
    // Counted before the task can end: an already finished task ends here.
    ++running_;
    track(std::move(task));
}

QCoro::Task<void> TaskScope::track(QCoro::Task<void> task) {
    try {
        co_await task;
    } catch (const std::exception& failure) {
        qCDebug(lcTasks) << "background task ended with a failure:" << failure.what();
    } catch (...) {
        qCDebug(lcTasks) << "background task ended with a failure";
    }
    --running_;
}

bool TaskScope::close(QDeadlineTimer deadline) {
    if (!closing_) {
        closing_ = true;
        emit closing();
    }
    if (running_ > 0 && !deadline.hasExpired()) {
        // Events are taken one wait at a time rather than by a nested
        // QEventLoop, which does not run at all once the application's own
        // loop has been told to exit, as it has when the host quits.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        wake.start(std::chrono::milliseconds(deadline.remainingTime()));
        while (running_ > 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (running_ > 0) {
        qCWarning(lcTasks) << running_ << "background tasks did not end in time";
    }
    return running_ == 0;
}

}  // namespace orvek
