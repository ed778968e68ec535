#pragma once

#include <stdexcept>

namespace orvek {

// No complete response: no connection, a broken transfer, an oversized body.
class HttpFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The call's deadline passed before the response was complete.
class HttpTimeout : public HttpFailure {
public:
    HttpTimeout() : HttpFailure("HTTP call timed out") {}
};

}  // namespace orvek
