#include "platform/change_wait.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>

namespace orvek {

ChangeWait::ChangeWait() {
    deadlineTimer_.setSingleShot(true);
    // A coarse timer may fire a little early, before the deadline has passed.
    deadlineTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer_, &QTimer::timeout, [this] { wake(false); });
}

// A sleeper must never see a cancelled promise: it would have no result.
ChangeWait::~ChangeWait() {
    wake(false);
}

QCoro::Task<bool> ChangeWait::next(QDeadlineTimer deadline) {
    if (deadline.hasExpired()) {
        co_return false;
    }
    wake(false);  // a previous sleeper, if any, gives up
    QFuture<bool> woken = sleeper_.emplace().future();
    sleeper_->start();
    if (!deadline.isForever()) {
        deadlineTimer_.start(std::chrono::milliseconds(deadline.remainingTime()));
    }
    const bool changed = co_await woken;
    co_return changed;
}

void ChangeWait::notify() {
    wake(true);
}

void ChangeWait::wake(bool changed) {
    deadlineTimer_.stop();
    if (!sleeper_) {
        return;
    }
    sleeper_->addResult(changed);
    sleeper_->finish();
    sleeper_.reset();
}

}  // namespace orvek
