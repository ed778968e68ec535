/*
 * Drives one required-update attempt at a time through an UpdateControlTransport. A start or
 * re-query bumps generation_, arms the observation timer and runs call(). call() applies the
 * answer through accept() and set(), then either schedules the next status poll or ends the
 * observation. Every result is checked against the generation captured when the call began, so a
 * call that outlives a restart, a timeout or dispose() changes nothing. callInFlight_ keeps calls
 * from overlapping.
 */
#include "update/in_app_update.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPointer>

#include "platform/secure_random.h"
#include "platform/task_scope.h"

Q_LOGGING_CATEGORY(lcUpdate, "orvek.update")

namespace orvek {

namespace {

// For a controller made without a way to the update helper.
class UnavailableTransport final : public UpdateControlTransport {
public:
    // Both calls fail the same way, so in call() they take the failure path and leave the state
    // uncertain.
    QCoro::Task<nlohmann::json> start(UpdateControlRequest) override { return fail(); }
    QCoro::Task<nlohmann::json> status(UpdateControlRequest) override { return fail(); }
    void dispose() override {}

private:
    // The co_return makes this a coroutine, so the exception is stored in the task and thrown
    // where call() awaits it, inside its try.
    static QCoro::Task<nlohmann::json> fail() {
        throw UpdateTransportFailure("Update control unavailable");
        co_return nlohmann::json();
    }
};

}  // namespace

InAppUpdateController::InAppUpdateController(std::unique_ptr<UpdateControlTransport> transport,
                                             TaskScope& tasks, UpdateControllerTimings timings,
                                             Clock clock, RandomBytes randomBytes, QObject* parent)
    : QObject(parent),
      transport_(transport ? std::move(transport) : std::make_unique<UnavailableTransport>()),
      tasks_(tasks),
      timings_(timings),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::system_clock::now)),
      randomBytes_(randomBytes ? std::move(randomBytes) : RandomBytes(&secureRandomBytes)) {
    // Single-shot timers: a poll is scheduled again only when a call ends, so polls never pile up
    // behind a slow helper.
    pollTimer_.setSingleShot(true);
    observationTimer_.setSingleShot(true);
    // A poll does not raise the generation, so its answer still counts for the attempt that
    // scheduled it.
    connect(&pollTimer_, &QTimer::timeout, this, [this] { tasks_.start(call(false)); });
    connect(&observationTimer_, &QTimer::timeout, this, [this] {
        // Raising the generation drops the answer of any call still running, so the timeout state
        // is not overwritten by it.
        ++generation_;
        pollTimer_.stop();
        set(UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("observation_timeout")));
    });
}

InAppUpdateController::~InAppUpdateController() {
    dispose();
}

QString InAppUpdateController::newId(const RandomBytes& randomBytes) {
    return QString::fromLatin1(randomBytes(16).toHex());
}

QString InAppUpdateController::requestedUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    // Floor division in milliseconds, so negative times keep a non-negative remainder. For −1 µs:
    // millis = (−1 − 999) / 1000 = −1 and extra = 999. For 1 234 567 µs: millis = 1234 and extra =
    // 567.
    const qint64 millis = micros >= 0 ? micros / 1000 : (micros - 999) / 1000;
    const qint64 extra = micros - millis * 1000;
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Whole milliseconds get no extra digits. Otherwise the remainder, padded to three digits,
    // extends the fraction to microseconds.
    if (extra != 0) {
        text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    }
    return text + u'Z';
}

QCoro::Task<void> InAppUpdateController::start(qint64 build) {
    // Ignored while disposed, while a call runs, during an active attempt, for a non-positive
    // build, or after completion.
    if (disposed_ || callInFlight_ || progress_.active() || build <= 0 ||
        progress_.phase == UpdatePhase::completed) {
        co_return;
    }
    if (progress_.phase == UpdatePhase::uncertain) {
        // Never a second installation while the first one's state is unknown.
        co_await checkStatus();
        co_return;
    }
    // A failed, cancelled or deferred attempt may only be restarted when it allows a retry.
    if (progress_.phase != UpdatePhase::idle && !progress_.canRetry) {
        co_return;
    }
    // A new attempt gets a fresh id and time. The build comes from the caller, and the last member
    // starts empty.
    request_ = UpdateControlRequest{UpdateProduct::service, build, newId(randomBytes_),
                                    requestedUtc(clock_()), QString()};
    ++generation_;
    set(UpdateProgress::of(UpdatePhase::starting));
    beginObservation();
    co_await call(true);
}

QCoro::Task<void> InAppUpdateController::checkStatus() {
    // A re-query needs an existing attempt, and it keeps that attempt's request unchanged.
    if (disposed_ || callInFlight_ || !request_) {
        co_return;
    }
    ++generation_;
    set(UpdateProgress::of(UpdatePhase::queued));
    beginObservation();
    co_await call(false);
}

QCoro::Task<void> InAppUpdateController::call(bool start) {
    if (disposed_ || callInFlight_ || !request_) {
        co_return;
    }
    // The controller can be destroyed while the call is suspended, so members are touched after an
    // await only when self is still set.
    QPointer<InAppUpdateController> self(this);
    const quint64 generation = generation_;
    // The request is copied so that a later start cannot change what this call sends.
    const UpdateControlRequest request = *request_;
    callInFlight_ = true;
    bool failed = false;
    try {
        // The task is made before the await: the transport reads the
        // request then, and nothing of itself afterwards.
        QCoro::Task<nlohmann::json> reply =
            start ? transport_->start(request) : transport_->status(request);
        const nlohmann::json answer = co_await std::move(reply);
        if (!self) {
            co_return;
        }
        // Only a current answer is applied. If accept() throws on a refused answer, the exception
        // lands in the catches below and counts as a failure.
        if (!disposed_ && generation_ == generation) {
            accept(answer, request);
        }
    } catch (const std::exception& failure) {
        if (!self) {
            co_return;
        }
        qCInfo(lcUpdate) << "update control call failed:" << failure.what();
        failed = true;
    } catch (...) {
        if (!self) {
            co_return;
        }
        failed = true;
    }
    const bool current = !disposed_ && generation_ == generation;
    if (failed && current) {
        set(UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("control_unavailable")));
    }
    // The in-flight flag is cleared even for a stale call; otherwise every later call would be
    // ignored.
    callInFlight_ = false;
    if (current) {
        // Still active: poll again after the interval. Otherwise the phase is settled, so the
        // observation limit no longer applies.
        if (progress_.active()) {
            pollTimer_.start(timings_.pollInterval);
        } else {
            observationTimer_.stop();
        }
    }
}

void InAppUpdateController::accept(const nlohmann::json& answer,
                                   const UpdateControlRequest& request) {
    // The copy goes to acceptControlAnswer, which may change it; the result becomes the stored
    // request in both paths.
    UpdateControlRequest current = request;
    try {
        const UpdateProgress progress = acceptControlAnswer(answer, current);
        request_ = current;
        set(progress);
    } catch (...) {
        // A ticket read before the refusal still names the run.
        request_ = current;
        throw;
    }
}

// Restarts the observation limit from now and cancels any pending poll, for a new attempt or a
// re-query.
void InAppUpdateController::beginObservation() {
    pollTimer_.stop();
    observationTimer_.stop();
    observationTimer_.start(timings_.observationLimit);
}

void InAppUpdateController::set(UpdateProgress progress) {
    // After dispose no progress is stored or signalled.
    if (disposed_) {
        return;
    }
    progress_ = std::move(progress);
    emit progressChanged(progress_);
}

// Idempotent, and also run by the destructor. The generation bump makes a call that is still
// running drop its answer.
void InAppUpdateController::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    ++generation_;
    pollTimer_.stop();
    observationTimer_.stop();
    transport_->dispose();
    disconnect(this, &InAppUpdateController::progressChanged, nullptr, nullptr);
}

}  // namespace orvek
