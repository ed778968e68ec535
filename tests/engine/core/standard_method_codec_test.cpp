/*
 * Tests the standard codec for values, method calls and replies: round trips keep each value and
 * its variant kind, exact byte layouts are pinned down, and malformed or truncated input is
 * rejected rather than read. Values are encoded with encodeValue and read back with decodeValue,
 * which yields an empty optional on failure. Method calls and replies wrap values in envelopes,
 * and their decoders refuse wrong shapes and trailing bytes in the same way. One test permutes the
 * order of map keys that include a NaN and checks that decoding then re-encoding always gives the
 * same bytes.
 */
#include "standard_method_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvek::engine {
namespace {

using namespace StandardMethodCodec;

// Builds a buffer from int literals so that byte tables can mix numbers and character literals.
ByteBuffer bytesOf(std::initializer_list<int> values) {
    ByteBuffer out;
    for (int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// Each pass wraps the previous value in a one-element list, so depth 64 is a null value inside 64
// lists.
EncodableValue nested(int depth) {
    EncodableValue value;
    for (int i = 0; i < depth; ++i) {
        value = EncodableList{value};
    }
    return value;
}

TEST(StandardMethodCodec, ValuesSurviveARoundTripWithTheirKind) {
    const std::vector<EncodableValue> values{
        EncodableValue(),
        true,
        false,
        std::numeric_limits<std::int32_t>::min(),
        std::int64_t{1} << 40,
        std::int64_t{7},  // stays int64 although it would fit int32
        -0.0,
        std::numeric_limits<double>::infinity(),
        "Отправить заявку",
        "",
        std::string(300, 'x'),    // 16-bit size
        std::string(70000, 'y'),  // 32-bit size
        std::vector<std::uint8_t>{0, 255, 10},
        EncodableList{1, "two", EncodableList{3.5}},
        EncodableMap{{"phase", "shown"}, {std::int32_t{4}, EncodableMap{{true, EncodableValue()}}}},
        nested(64),
    };
    for (const auto& value : values) {
        // Compares both the value and its variant index, so an int64 of 7 must not come back as an
        // int32 and -0.0 must stay a double.
        const auto decoded = decodeValue(encodeValue(value));
        ASSERT_TRUE(decoded.has_value()) << "index " << value.variant().index();
        EXPECT_EQ(*decoded, value);
        EXPECT_EQ(decoded->variant().index(), value.variant().index());
    }
}

TEST(StandardMethodCodec, WireFormatIsLittleEndianWithCompactSizes) {
    // The tag 3 comes first, then the int32 in little-endian order: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(encodeValue(std::int32_t{0x01020304}), bytesOf({3, 4, 3, 2, 1}));
    EXPECT_EQ(encodeValue("ab"), bytesOf({7, 2, 'a', 'b'}));
    const auto longText = encodeValue(std::string(300, 'z'));
    // A size of 300 doesn't fit in one byte, so it is marked by 254 and followed by 16 bits
    // little-endian: 300 is 0x012C, written 0x2C, 0x01.
    EXPECT_EQ(ByteBuffer(longText.begin(), longText.begin() + 4), bytesOf({7, 254, 0x2C, 0x01}));
    const auto hugeText = encodeValue(std::string(70000, 'z'));
    EXPECT_EQ(ByteBuffer(hugeText.begin(), hugeText.begin() + 6),
              bytesOf({7, 255, 0x70, 0x11, 0x01, 0x00}));
    // A map is the tag 13 and a count of 1, then the key "a" encoded as 7, 1, 'a', then false as
    // the single byte 2.
    EXPECT_EQ(encodeValue(EncodableMap{{"a", false}}), bytesOf({13, 1, 7, 1, 'a', 2}));
}

TEST(StandardMethodCodec, UntrustedValueBytesAreRefused) {
    const struct {
        const char* what;
        ByteBuffer bytes;
    } cases[] = {
        {"nothing", {}},
        {"unknown tag", bytesOf({5})},
        {"truncated int32", bytesOf({3, 1, 2})},
        {"truncated double", bytesOf({6, 0, 0, 0, 0, 0, 0, 0})},
        {"string longer than the rest", bytesOf({7, 5, 'a', 'b'})},
        {"truncated 16-bit size", bytesOf({7, 254, 1})},
        {"list count larger than the rest", bytesOf({12, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0})},
        {"map count larger than the rest", bytesOf({13, 2, 0, 0})},
        {"map key without value", bytesOf({13, 1, 0})},
        {"key given twice", bytesOf({13, 2, 7, 1, 'a', 0, 7, 1, 'a', 1})},
        {"trailing byte", bytesOf({0, 0})},
        {"nesting too deep", encodeValue(nested(65))},
    };
    for (const auto& c : cases) {
        // Every case must fail as a whole; a decoder that accepted a prefix and ignored the rest
        // would break the trailing-byte case.
        EXPECT_FALSE(decodeValue(c.bytes).has_value()) << c.what;
    }
}

// With a NaN the plain order of doubles is no order at all: these three keys
// would each sort before another in a ring, and the map's shape would depend
// on the order the keys came in.
TEST(StandardMethodCodec, MapKeysWithNaNDecodeTheSameInAnyOrder) {
    // The three keys are lists whose first elements are 1.0, NaN and 2.0, so comparing them leans
    // on how the decoder orders doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EncodableValue keys[] = {EncodableList{1.0, 5}, EncodableList{nan, 3},
                                   EncodableList{2.0, 1}};
    int order[] = {0, 1, 2};
    std::optional<ByteBuffer> first;
    // next_permutation from the sorted start {0, 1, 2} visits all six key orders before it returns
    // false.
    do {
        ByteBuffer bytes = bytesOf({13, 3});
        for (int i : order) {
            const auto encoded = encodeValue(keys[i]);
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            // A null value for each key; the map header above already states a count of 3.
            bytes.push_back(0);
        }
        const auto decoded = decodeValue(bytes);
        ASSERT_TRUE(decoded.has_value());
        const auto canonical = encodeValue(*decoded);
        // On the first permutation, value_or compares the bytes with themselves, and each later
        // order must match the first one's re-encoding.
        ASSERT_EQ(canonical, first.value_or(canonical));
        first = canonical;
    } while (std::next_permutation(std::begin(order), std::end(order)));
}

TEST(StandardMethodCodec, MethodCallsRoundTripAndRejectBadEnvelopes) {
    const MethodCall call{"showUpdateNotification", EncodableMap{{"id", "1.0.29"}}};
    const auto decoded = decodeMethodCall(encodeMethodCall(call));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->method, call.method);
    EXPECT_EQ(decoded->argument, call.argument);

    auto trailing = encodeMethodCall(call);
    trailing.push_back(0);
    EXPECT_FALSE(decodeMethodCall(trailing).has_value());
    // A well-formed envelope whose method is an int32 rather than a string, so the decode must
    // fail.
    EXPECT_FALSE(decodeMethodCall(bytesOf({3, 1, 0, 0, 0, 0})).has_value()) << "number as method";
    // Only a method name with no argument value after it is refused, even though the name itself
    // decodes.
    EXPECT_FALSE(decodeMethodCall(encodeValue("showMainWindow")).has_value()) << "no argument";
}

TEST(StandardMethodCodec, RepliesOfEveryKindRoundTrip) {
    const MethodReply replies[] = {
        MethodReply::success(),
        MethodReply::success(EncodableMap{{"accepted", true}}),
        MethodReply::error("invalid_notification", "Invalid notification text."),
        MethodReply::error("e", "m", EncodableList{1, 2}),
        MethodReply::notImplemented(),
    };
    for (const auto& reply : replies) {
        const auto decoded = decodeReply(encodeReply(reply));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, reply);
    }
    // notImplemented is sent as an empty buffer, which is how it survives the round trip above.
    EXPECT_TRUE(encodeReply(MethodReply::notImplemented()).empty());
}

// Reply envelopes begin with 0 for success, followed by a value, or 1 for error, followed by code,
// message and details; each case breaks one part of that shape.
TEST(StandardMethodCodec, UntrustedReplyBytesAreRefused) {
    const struct {
        const char* what;
        ByteBuffer bytes;
    } cases[] = {
        {"unknown envelope", bytesOf({2, 0})},
        {"success without value", bytesOf({0})},
        {"error code not a string", bytesOf({1, 3, 1, 0, 0, 0, 7, 0, 0})},
        {"error without details", bytesOf({1, 7, 1, 'c', 7, 0})},
        {"trailing byte", bytesOf({0, 0, 0})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeReply(c.bytes).has_value()) << c.what;
    }
}

}  // namespace
}  // namespace orvek::engine
