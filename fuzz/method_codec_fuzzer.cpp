// Bytes from the other end of a channel, read as a value, a method call and a
// reply envelope.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "standard_method_codec.h"

namespace codec = orvek::engine::StandardMethodCodec;
using orvek::engine::ByteBuffer;

// Values are compared through their encoding: a NaN is not equal to itself,
// but its bytes are.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteBuffer bytes(data, data + size);

    if (const auto value = codec::decodeValue(bytes)) {
        const ByteBuffer encoded = codec::encodeValue(*value);
        // Sizes are written in their shortest form and a map keeps no
        // duplicate key, so the encoding is never longer than what was read.
        FUZZ_CHECK(encoded.size() <= bytes.size());
        const auto again = codec::decodeValue(encoded);
        FUZZ_CHECK(again && codec::encodeValue(*again) == encoded);
    }

    if (const auto call = codec::decodeMethodCall(bytes)) {
        const ByteBuffer encoded = codec::encodeMethodCall(*call);
        FUZZ_CHECK(encoded.size() <= bytes.size());
        const auto again = codec::decodeMethodCall(encoded);
        FUZZ_CHECK(again && again->method == call->method);
        FUZZ_CHECK(codec::encodeMethodCall(*again) == encoded);
    }

    if (const auto reply = codec::decodeReply(bytes)) {
        const ByteBuffer encoded = codec::encodeReply(*reply);
        FUZZ_CHECK(encoded.size() <= bytes.size());
        FUZZ_CHECK(encoded.empty() ==
                   (reply->kind == orvek::engine::MethodReply::Kind::notImplemented));
        const auto again = codec::decodeReply(encoded);
        FUZZ_CHECK(again && again->kind == reply->kind);
        FUZZ_CHECK(again->errorCode == reply->errorCode &&
                   again->errorMessage == reply->errorMessage);
        FUZZ_CHECK(codec::encodeReply(*again) == encoded);
    }
    return 0;
}
