#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encodable_value.h"

namespace orvek::engine {

using ByteBuffer = std::vector<std::uint8_t>;

struct MethodCall {
    std::string method;
    EncodableValue argument;
};

// A reply to a method call: success with a value, an error with code, message
// and details, or "not implemented" (the receiver does not know the method).
struct MethodReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    EncodableValue value;  // success
    std::string errorCode;
    std::string errorMessage;
    EncodableValue errorDetails;

    static MethodReply success(EncodableValue value = {});
    static MethodReply error(std::string code, std::string message, EncodableValue details = {});
    static MethodReply notImplemented();
    friend bool operator==(const MethodReply&, const MethodReply&) = default;
};

// The standard method encoding shared by both ends of every channel. Decoding
// never trusts the bytes: truncated, oversized, deeply nested or trailing data
// gives std::nullopt.
namespace StandardMethodCodec {

ByteBuffer encodeValue(const EncodableValue& value);
std::optional<EncodableValue> decodeValue(const ByteBuffer& bytes);

ByteBuffer encodeMethodCall(const MethodCall& call);
std::optional<MethodCall> decodeMethodCall(const ByteBuffer& bytes);

// Not implemented is the empty envelope.
ByteBuffer encodeReply(const MethodReply& reply);
std::optional<MethodReply> decodeReply(const ByteBuffer& bytes);

}  // namespace StandardMethodCodec

}  // namespace orvek::engine
