#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QPromise>
#include <QTimer>
#include <optional>

namespace orvek {

// Lets one coroutine sleep until something it watches changes or a deadline
// passes. The sleeper is always resumed from the event loop, never from
// inside notify(), so whoever calls notify() (a Qt signal, say) is not
// re-entered. Unlike awaiting a signal directly, a burst of notifications
// resumes the sleeper once and leaves nothing queued behind.
class ChangeWait {
public:
    ChangeWait();
    ~ChangeWait();
    ChangeWait(const ChangeWait&) = delete;
    ChangeWait& operator=(const ChangeWait&) = delete;

    // True at the next notify(), false when the deadline passes first. At
    // most one coroutine may wait at a time.
    QCoro::Task<bool> next(QDeadlineTimer deadline);

    // Wakes the sleeper, if there is one.
    void notify();

private:
    void wake(bool changed);

    std::optional<QPromise<bool>> sleeper_;
    QTimer deadlineTimer_;
};

}  // namespace orvek
