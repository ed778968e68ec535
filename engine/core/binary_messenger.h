#pragma once

#include <functional>
#include <string>

#include "standard_method_codec.h"

namespace orvek::engine {

// Called at most once with the encoded reply; an empty buffer means the other
// side had no handler (or did not know the method).
using BinaryReply = std::function<void(ByteBuffer reply)>;
using BinaryMessageHandler = std::function<void(ByteBuffer message, BinaryReply reply)>;

// One side's view of the channels between host and application. Delivery is
// asynchronous: send() returns before the other side sees the message, and
// the bytes are the receiver's own copy.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    virtual void send(const std::string& channel, ByteBuffer message, BinaryReply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace orvek::engine
