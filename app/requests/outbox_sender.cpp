/*
 * Runs the outbox's sending. startRound checks started_ and sending_ and hands round() to the task
 * scope. round submits the waiting requests oldest first, and scheduleNext sets the single-shot
 * timer from the outcome. The timer, nudge() and the store's changed signal all lead to
 * startRound, and sending_ keeps at most one round running.
 */
#include "requests/outbox_sender.h"

#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

#include "identity/app_client_registration.h"
#include "platform/task_scope.h"
#include "requests/outbox_store.h"
#include "requests/service_request_submission.h"

Q_LOGGING_CATEGORY(lcOutboxSender, "orvek.outbox")

namespace orvek {

OutboxSender::OutboxSender(OutboxStore& store, ServiceRequestSubmission& submission,
                           TaskScope& tasks, Intervals intervals, QObject* parent)
    : QObject(parent),
      store_(store),
      submission_(submission),
      tasks_(tasks),
      intervals_(intervals),
      nextWait_(intervals.first) {
    // One shot: only scheduleNext starts it again, after each round or a change to the store.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OutboxSender::startRound);
    // A request queued now waits the first interval, whatever came before.
    connect(&store_, &OutboxStore::changed, this, [this] {
        // The round's own remove() and setAside() also emit changed; sending_ is true then, so the
        // round's scheduleNext decides the wait instead.
        if (started_ && !sending_ && !timer_.isActive()) {
            scheduleNext(true);
        }
    });
}

void OutboxSender::start() {
    started_ = true;
    startRound();
}

void OutboxSender::nudge() {
    if (started_ && !sending_) {
        startRound();
    }
}

void OutboxSender::stop() {
    started_ = false;
    timer_.stop();
}

void OutboxSender::startRound() {
    if (!started_ || sending_) {
        return;
    }
    // A round that a nudge starts cancels the wait that was pending.
    timer_.stop();
    // Before the task starts: its own calls nudge, and must find it running.
    sending_ = true;
    tasks_.start(round());
}

QCoro::Task<void> OutboxSender::round() {
    // The sender may be destroyed while a submission is suspended; after that only the store and
    // submission are used, which outlive every round.
    QPointer<OutboxSender> self(this);
    OutboxStore& store = store_;
    ServiceRequestSubmission& submission = submission_;
    bool progressed = false;
    bool blocked = false;
    // The store lists entries in name order, and names begin with the queue time, so the oldest
    // goes first.
    for (const WaitingRequest& request : store.waiting()) {
        const OutboxEntry& entry = request.entry;
        try {
            // Named locals: g++ 12 mishandles some temporaries of a
            // co_await expression.
            ServiceRequestSubmission::FileSource files = [request] {
                // Copies the request, so the file list is built only when the submission asks for
                // it.
                std::vector<ServiceRequestFile> kept;
                for (std::size_t index = 0; index < request.entry.files.size(); ++index) {
                    kept.push_back({request.filePath(index), request.entry.files[index].name});
                }
                return kept;
            };
            const QString number = co_await submission.submit(
                entry.profile, entry.texts, std::move(files), entry.idempotencyKey);
            store.remove(request);
            progressed = true;
            if (self) {
                emit self->sent(number);
            }
        } catch (const ServiceRequestRejected& rejected) {
            // Only a 4xx sets a request aside; any other rejection status leaves it waiting and
            // stops the round.
            if (rejected.status >= 400 && rejected.status <= 499) {
                store.setAside(request);
                progressed = true;
                if (self) {
                    emit self->refused(rejected.status);
                }
            } else {
                blocked = true;
            }
        } catch (const std::exception& failure) {
            qCDebug(lcOutboxSender) << "waiting request not sent:" << failure.what();
            blocked = true;
        } catch (...) {
            blocked = true;
        }
        if (!self || blocked) {
            break;
        }
    }
    // A destroyed sender's fields are not touched.
    if (!self) {
        co_return;
    }
    sending_ = false;
    scheduleNext(progressed);
    emit roundEnded();
}

void OutboxSender::scheduleNext(bool progressed) {
    // Any request sent or set aside starts the waits over from the first interval.
    if (progressed) {
        nextWait_ = intervals_.first;
    }
    if (!started_ || store_.waiting().empty()) {
        // Nothing waiting, or stopped: no timer, and the next wait begins from the first interval.
        nextWait_ = intervals_.first;
        return;
    }
    timer_.start(nextWait_);
    // Each round that sends nothing makes the one after it wait longer.
    if (!progressed) {
        // With 60 s and 300 s, rounds that send nothing wait 60, 120, 240, 300, 300... seconds.
        nextWait_ = std::min(nextWait_ * 2, intervals_.longest);
    }
}

}  // namespace orvek
