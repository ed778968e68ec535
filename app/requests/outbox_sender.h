#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace orvek {

class OutboxStore;
class ServiceRequestSubmission;
class TaskScope;

// How long the outbox sender waits between rounds while requests wait.
struct OutboxIntervals {
    std::chrono::milliseconds first{60'000};
    std::chrono::milliseconds longest{300'000};
};

// Sends the outbox's requests, oldest first, each through the same
// submission as a fresh request with its idempotency key. A round runs when
// the shell starts the sender (after the identity), on every nudge (a server
// call has succeeded) and on the timer, which runs while requests wait: the
// first interval after a round, doubled after each round that sent nothing,
// up to the longest.
//
// In a round each request ends one of three ways: sent (its folder goes,
// sent() is emitted), refused with a 4xx status (set aside, refused() is
// emitted), or not sent for now (no connection, a timeout, a 5xx or an
// unreadable reply): the round stops there, so that the older request still
// goes first, and the timer tries again.
class OutboxSender final : public QObject {
    Q_OBJECT

public:
    using Intervals = OutboxIntervals;

    // All of it outlives every round.
    OutboxSender(OutboxStore& store, ServiceRequestSubmission& submission, TaskScope& tasks,
                 Intervals intervals = {}, QObject* parent = nullptr);

    // A round at once; from now on nudges and the timer start rounds too.
    void start();
    // A round soon, unless one runs: the server answered a call.
    void nudge();
    // No further rounds; one under way ends as it would have.
    void stop();

    bool isSending() const { return sending_; }
    // Whether the timer runs, and the wait it was started with.
    bool isWaiting() const { return timer_.isActive(); }
    std::chrono::milliseconds wait() const { return timer_.intervalAsDuration(); }

signals:
    // number: the server's request number as shown.
    void sent(const QString& number);
    void refused(int status);
    // A round has ended, whatever its outcome.
    void roundEnded();

private:
    void startRound();
    // Never throws.
    QCoro::Task<void> round();
    void scheduleNext(bool progressed);

    OutboxStore& store_;
    ServiceRequestSubmission& submission_;
    TaskScope& tasks_;
    Intervals intervals_;
    std::chrono::milliseconds nextWait_;
    QTimer timer_;
    bool started_ = false;
    bool sending_ = false;
};

}  // namespace orvek
