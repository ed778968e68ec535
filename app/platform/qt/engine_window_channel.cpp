#include "platform/qt/engine_window_channel.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <memory>

namespace orvek {

using engine::MethodReply;

// The one reply to an outgoing call. The messenger drops the reply callback
// when the other side never answers; the promise must still complete then.
class EngineWindowChannel::PendingReply {
public:
    PendingReply() { promise_.start(); }
    ~PendingReply() { deliver(MethodReply::notImplemented()); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    QFuture<MethodReply> future() { return promise_.future(); }

    void deliver(MethodReply reply) {
        if (delivered_) {
            return;
        }
        delivered_ = true;
        promise_.addResult(std::move(reply));
        promise_.finish();
    }

private:
    QPromise<MethodReply> promise_;
    bool delivered_ = false;
};

namespace {

// Runs the handler for one incoming call and sends what it answers; a
// failure is answered, never thrown.
QCoro::Task<void> answer(WindowChannel::CallHandler handler, engine::MethodCall call,
                         engine::MethodResultCallback result) {
    MethodReply reply;
    try {
        reply = co_await handler(std::move(call));
    } catch (...) {
        reply = MethodReply::error("handler_failed", "The call could not be handled.");
    }
    result(std::move(reply));
}

}  // namespace

EngineWindowChannel::EngineWindowChannel(engine::BinaryMessenger& messenger, TaskScope& tasks)
    : channel_(messenger, "orvek_window"), tasks_(tasks) {
}

void EngineWindowChannel::setCallHandler(CallHandler handler) {
    if (!handler || closed_) {
        channel_.setMethodCallHandler({});
        return;
    }
    channel_.setMethodCallHandler(
        [this, handler = std::move(handler)](const engine::MethodCall& call,
                                             engine::MethodResultCallback result) {
            tasks_.start(answer(handler, call, std::move(result)));
        });
}

void EngineWindowChannel::close() {
    closed_ = true;
    channel_.setMethodCallHandler({});
    for (const std::weak_ptr<PendingReply>& waiting : std::exchange(pending_, {})) {
        if (const auto pending = waiting.lock()) {
            pending->deliver(MethodReply::notImplemented());
        }
    }
}

QCoro::Task<MethodReply> EngineWindowChannel::invoke(QString method,
                                                     engine::EncodableValue argument,
                                                     QDeadlineTimer deadline) {
    if (closed_) {
        co_return MethodReply::notImplemented();
    }
    auto pending = std::make_shared<PendingReply>();
    const QFuture<MethodReply> reply = pending->future();
    std::erase_if(pending_, [](const std::weak_ptr<PendingReply>& p) { return p.expired(); });
    pending_.push_back(pending);
    if (!deadline.isForever()) {
        // A host that never answers must not hold the caller for ever; an
        // answer after this is dropped.
        QTimer::singleShot(
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()),
            [waiting = std::weak_ptr<PendingReply>(pending)] {
                if (const auto late = waiting.lock()) {
                    late->deliver(MethodReply::error(kWindowCallTimedOut,
                                                     "The host did not answer in time."));
                }
            });
    }
    // Only the callback holds the pending reply, so dropping the callback
    // completes it.
    channel_.invokeMethod(method.toStdString(), std::move(argument),
                          [pending = std::move(pending)](MethodReply answer) {
                              pending->deliver(std::move(answer));
                          });
    co_return co_await reply;
}

}  // namespace orvek
