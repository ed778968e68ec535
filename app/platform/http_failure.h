#pragma once

#include <stdexcept>
#include <string>

namespace orvek {

// No complete response: no connection, a broken transfer, an oversized body.
class HttpFailure : public std::runtime_error {
public:
    explicit HttpFailure(const std::string& what, bool serverNotReached = false)
        : std::runtime_error(what), serverNotReached_(serverNotReached) {}

    // The call ended before any of the request had left: the name could not
    // be looked up, the connection or its secure channel was not made. The
    // server cannot have seen the call, so it may be made again unchanged.
    bool serverNotReached() const { return serverNotReached_; }

private:
    bool serverNotReached_;
};

// The call's deadline passed before the response was complete.
class HttpTimeout : public HttpFailure {
public:
    explicit HttpTimeout(bool serverNotReached = false)
        : HttpFailure("HTTP call timed out", serverNotReached) {}
};

}  // namespace orvek
