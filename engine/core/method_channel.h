#pragma once

#include <functional>
#include <memory>
#include <string>

#include "binary_messenger.h"

namespace orvek::engine {

// Answers one incoming call. Only the first answer counts; an answer given
// after the channel has gone is dropped.
using MethodResultCallback = std::function<void(MethodReply reply)>;
using MethodCallHandler = std::function<void(const MethodCall& call, MethodResultCallback result)>;

// A named channel with the standard method encoding on top of a messenger.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, std::string name);
    ~MethodChannel();  // removes the handler it installed
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }

    // onReply may be empty: the caller does not read the reply. A reply that
    // does not decode arrives as the error "malformed_reply".
    void invokeMethod(const std::string& method, EncodableValue argument,
                      std::function<void(MethodReply)> onReply = {});

    // A call that does not decode is answered with the error "malformed_call"
    // and never reaches the handler. An empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    BinaryMessenger& messenger_;
    std::string name_;
    bool handlerInstalled_ = false;
    // Answers to calls check it, so that none is sent after the channel has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvek::engine
