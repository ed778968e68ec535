/*
 * Runs push polls on a timer through the task scope. Each tick starts one coroutine unless one is
 * still running, and polling_ is the only state the ticks and that coroutine share. The coroutine
 * registers a non-empty profile, reads the stored last id, fetches the messages after it and
 * passes each to the show callback, storing each id once its message is queued. poll() catches
 * every failure, logs it, clears polling_ and emits pollEnded, so the next tick starts from
 * whatever id was stored last.
 */
#include "push/push_poller.h"

#include <QLoggingCategory>
#include <QPointer>
#include <stdexcept>

#include "backend/service_backend.h"
#include "identity/app_client_registration.h"
#include "identity/local_identity.h"
#include "platform/preference_store.h"
#include "platform/task_scope.h"

Q_LOGGING_CATEGORY(lcPush, "orvek.push")

namespace orvek {

namespace {

// The server answered with a status outside 200-299: no messages this time.
struct PushRefused {};

// The handler that gets the response turns a refused status into PushRefused, which
// loadPushMessages treats as no messages; the other two give runtime_errors that poll() only logs.
ServiceFailures pushFailures() {
    return {
        [](const HttpResponse&) { return std::make_exception_ptr(PushRefused{}); },
        [] { return std::make_exception_ptr(std::runtime_error("push poll timed out")); },
        [] { return std::make_exception_ptr(std::runtime_error("push messages unreadable")); },
    };
}

QString lastIdKey() {
    return QString::fromLatin1(kLastPushMessageIdKey);
}

bool hasLastId(const PreferenceStore& store) {
    // The id counts as present whether it was stored as an integer or as a string, so either form
    // lets the poll fetch.
    return store.getInt(lastIdKey()) || store.getString(lastIdKey());
}

// 0 when absent or not a whole number.
qint64 storedLastId(const PreferenceStore& store) {
    if (const auto value = store.getInt(lastIdKey())) {
        return *value;
    }
    bool isNumber = false;
    // String fallback: "125" gives 125, and text such as "12a" gives 0, so the fetch then asks
    // from 0.
    const qint64 value = store.getString(lastIdKey()).value_or(QString()).toLongLong(&isNumber);
    return isNumber ? value : 0;
}

}  // namespace

PushPoller::PushPoller(Services services, std::chrono::milliseconds interval, ProfileSource profile,
                       ShowMessage show, QObject* parent)
    : QObject(parent), services_(services), profile_(std::move(profile)), show_(std::move(show)) {
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &PushPoller::pollInBackground);
}

void PushPoller::start() {
    // Stopping first restarts the interval from this immediate poll, so the next tick comes a full
    // interval after it.
    timer_.stop();
    pollInBackground();
    timer_.start();
}

void PushPoller::stop() {
    timer_.stop();
}

void PushPoller::pollInBackground() {
    // A second poll started now would read the same last id and show the same messages again.
    if (polling_) {
        emit tickSkipped();
        return;
    }
    polling_ = true;
    services_.tasks.start(poll());
}

QCoro::Task<void> PushPoller::poll() {
    // The task scope may run this coroutine after the poller is destroyed; the guard keeps
    // polling_ and the signal off a dead object.
    QPointer<PushPoller> self(this);
    try {
        co_await pollPushMessages();
    } catch (const std::exception& failure) {
        qCDebug(lcPush) << "push poll ended:" << failure.what();
    } catch (...) {
        qCDebug(lcPush) << "push poll ended";
    }
    if (self) {
        polling_ = false;
        emit pollEnded();
    }
}

QCoro::Task<void> PushPoller::pollPushMessages() {
    QPointer<PushPoller> self(this);
    // The services outlive the poll, this object may not.
    const Services services = services_;
    const ClientProfile profile = profile_();
    if (profile.isNonEmpty()) {
        // Keeps the server's registration fresh; the first success creates
        // the last id. Never fails.
        co_await services.registration.registerAppClient(profile);
        if (!self) {
            co_return;
        }
    }
    // The id is created by a successful registration; without it the poll ends without fetching.
    if (!hasLastId(services.preferences)) {
        co_return;
    }
    const std::vector<AppPushMessage> messages = co_await loadPushMessages(services);
    for (const AppPushMessage& message : messages) {
        if (!self) {
            co_return;
        }
        // An id is stored only after its message is queued, so a throw or a missing window leaves
        // it and the later messages for the next poll.
        const bool queued = co_await show_(message);
        if (!self || !queued) {
            co_return;
        }
        co_await services.preferences.setInt(lastIdKey(), message.id);
    }
}

QCoro::Task<std::vector<AppPushMessage>> PushPoller::loadPushMessages(Services services) {
    const QString deviceId = co_await services.identity.deviceId();
    ServiceCall call;
    // The query values are the client kind, the device id and the last id; with nothing readable
    // stored, the last id is sent as 0.
    call.query = {QStringLiteral("windows_client"), deviceId,
                  QString::number(storedLastId(services.preferences))};
    nlohmann::json reply;
    try {
        reply = co_await services.backend.callJson(services.backend.endpoints().pushMessages,
                                                   std::move(call), pushFailures());
    } catch (const PushRefused&) {
        co_return {};
    }
    std::optional<std::vector<AppPushMessage>> messages = pushMessagesFromReply(reply);
    if (!messages) {
        throw std::runtime_error("push messages reply of the wrong shape");
    }
    co_return std::move(*messages);
}

}  // namespace orvek
