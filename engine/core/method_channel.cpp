/*
 * Puts the standard method encoding on one channel of a messenger. invokeMethod encodes the call,
 * sends it and decodes whatever reply comes back before passing it on. setMethodCallHandler
 * installs a messenger handler that decodes incoming calls and encodes the handler's answers. The
 * shared alive_ flag, which answers see only through a weak pointer, lets answers given after the
 * channel is destroyed be dropped.
 */
#include "method_channel.h"

#include <utility>

namespace orvek::engine {

MethodChannel::MethodChannel(BinaryMessenger& messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {
}

MethodChannel::~MethodChannel() {
    // Clears only a handler this channel installed, so a channel that never set one leaves the
    // messenger's handler for that name alone.
    if (handlerInstalled_) {
        messenger_.setMessageHandler(name_, {});
    }
}

void MethodChannel::invokeMethod(const std::string& method, EncodableValue argument,
                                 std::function<void(MethodReply)> onReply) {
    auto message = StandardMethodCodec::encodeMethodCall({method, std::move(argument)});
    BinaryReply binaryReply;
    if (onReply) {
        binaryReply = [onReply = std::move(onReply)](ByteBuffer bytes) {
            auto reply = StandardMethodCodec::decodeReply(bytes);
            onReply(reply
                        ? std::move(*reply)
                        : MethodReply::error("malformed_reply", "The reply could not be decoded."));
        };
    }
    messenger_.send(name_, std::move(message), std::move(binaryReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    handlerInstalled_ = static_cast<bool>(handler);
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    // Only a weak copy is captured: when the channel is destroyed, alive_ goes with it and answers
    // given later are dropped.
    std::weak_ptr<bool> alive = alive_;
    messenger_.setMessageHandler(
        name_, [handler = std::move(handler), alive](ByteBuffer message, BinaryReply reply) {
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                reply(StandardMethodCodec::encodeReply(
                    MethodReply::error("malformed_call", "The call could not be decoded.")));
                return;
            }
            handler(*call, [reply = std::move(reply), alive](MethodReply answer) {
                if (!alive.expired()) {
                    reply(StandardMethodCodec::encodeReply(answer));
                }
            });
        });
}

}  // namespace orvek::engine
