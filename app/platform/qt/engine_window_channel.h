#pragma once

#include <memory>
#include <vector>

#include "binary_messenger.h"
#include "method_channel.h"
#include "platform/task_scope.h"
#include "platform/window_channel.h"

namespace orvek {

// The "orvek_window" channel over the engine's messenger.
class EngineWindowChannel final : public WindowChannel {
public:
    // The messenger and the task scope must outlive the channel.
    EngineWindowChannel(engine::BinaryMessenger& messenger, TaskScope& tasks);

    // Each call runs the handler's task in the task scope; a handler that
    // fails is answered with the error "handler_failed".
    void setCallHandler(CallHandler handler) override;

    // A reply the host drops without answering completes as not implemented.
    QCoro::Task<engine::MethodReply> invoke(
        QString method, engine::EncodableValue argument,
        QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) override;

    // Takes no more calls from the host and completes every outgoing call,
    // and every later one, as not implemented: the application is closing.
    void close();

private:
    class PendingReply;

    engine::MethodChannel channel_;
    TaskScope& tasks_;
    // Outgoing calls still waiting for the host.
    std::vector<std::weak_ptr<PendingReply>> pending_;
    bool closed_ = false;
};

}  // namespace orvek
