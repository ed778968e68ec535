#pragma once

#include "binary_messenger.h"
#include "method_channel.h"
#include "window_channel.h"

namespace orvek {

// The "orvek_window" channel over the engine's messenger.
class EngineWindowChannel final : public WindowChannel {
public:
    // The messenger must outlive the channel.
    explicit EngineWindowChannel(engine::BinaryMessenger& messenger);

    // Each call runs the handler's task without anyone awaiting it; a
    // handler that fails is answered with the error "handler_failed".
    void setCallHandler(CallHandler handler) override;

    // A reply the host drops without answering completes as not implemented.
    QCoro::Task<engine::MethodReply> invoke(QString method,
                                            engine::EncodableValue argument) override;

private:
    engine::MethodChannel channel_;
};

}  // namespace orvek
