/*
 * Turns EncodableValues, method calls and replies into bytes and back. Writer appends a one-byte
 * tag per value, then its little-endian payload or a size and its contents. Reader walks a buffer
 * with the same layout and checks every length against what remains. A call is the method name as
 * a string value followed by the argument. A reply is an envelope byte followed by the value, or
 * by code, message and details, and an empty buffer stands for not implemented. Every decoder
 * refuses bytes left over after the values it expects.
 */
#include "standard_method_codec.h"

#include <bit>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace orvek::engine {

MethodReply MethodReply::success(EncodableValue value) {
    MethodReply reply;
    reply.kind = Kind::success;
    reply.value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(std::string code, std::string message, EncodableValue details) {
    MethodReply reply;
    reply.kind = Kind::error;
    reply.errorCode = std::move(code);
    reply.errorMessage = std::move(message);
    reply.errorDetails = std::move(details);
    return reply;
}

// A default MethodReply already has kind notImplemented and empty fields.
MethodReply MethodReply::notImplemented() {
    return MethodReply{};
}

namespace StandardMethodCodec {
namespace {

// One byte tag before every value.
enum class Tag : std::uint8_t {
    null = 0,
    boolTrue = 1,
    boolFalse = 2,
    int32 = 3,
    int64 = 4,
    float64 = 6,
    string = 7,
    bytes = 8,
    list = 12,
    map = 13,
};

// The first byte of a non-empty reply; any other value makes decodeReply fail.
enum class Envelope : std::uint8_t { success = 0, error = 1 };

// Containers nested deeper than this are refused, so that a hostile message
// cannot exhaust the stack of the decoder.
constexpr int kMaxDepth = 64;

// Sizes below 254 take one byte; 254 announces a 16-bit size, 255 a 32-bit one.
constexpr std::uint8_t kSize16 = 254;
constexpr std::uint8_t kSize32 = 255;

class Writer {
public:
    ByteBuffer take() { return std::move(bytes_); }

    void byte(std::uint8_t b) { bytes_.push_back(b); }

    // Shifts the unsigned form so negative values encode in two's complement: int32 -2 becomes
    // 0xFFFFFFFE, written FE FF FF FF.
    template <class T>
    void littleEndian(T value) {
        using U = std::make_unsigned_t<T>;
        const auto bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }

    // Example: 253 is the single byte FD, and 300 is FE followed by 2C 01. A size beyond 32 bits
    // throws std::length_error out of the encode function.
    void size(std::size_t n) {
        if (n < kSize16) {
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= std::numeric_limits<std::uint16_t>::max()) {
            byte(kSize16);
            littleEndian(static_cast<std::uint16_t>(n));
        } else if (n <= std::numeric_limits<std::uint32_t>::max()) {
            byte(kSize32);
            littleEndian(static_cast<std::uint32_t>(n));
        } else {
            throw std::length_error("value too large for the method encoding");
        }
    }

    void raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }

    void value(const EncodableValue& v) {
        // std::visit picks the write overload for the held alternative; lists and maps recurse
        // back through here.
        std::visit([this](const auto& x) { write(x); }, v.variant());
    }

private:
    void write(std::monostate) { tag(Tag::null); }
    void write(bool b) { tag(b ? Tag::boolTrue : Tag::boolFalse); }
    void write(std::int32_t i) {
        tag(Tag::int32);
        littleEndian(i);
    }
    void write(std::int64_t i) {
        tag(Tag::int64);
        littleEndian(i);
    }
    void write(double d) {
        tag(Tag::float64);
        // Written as its bit pattern, so NaN payloads and the sign of zero cross unchanged.
        littleEndian(std::bit_cast<std::uint64_t>(d));
    }
    void write(const std::string& s) {
        tag(Tag::string);
        size(s.size());
        raw(s.data(), s.size());
    }
    void write(const std::vector<std::uint8_t>& b) {
        tag(Tag::bytes);
        size(b.size());
        raw(b.data(), b.size());
    }
    void write(const EncodableList& list) {
        tag(Tag::list);
        size(list.size());
        for (const auto& item : list) {
            value(item);
        }
    }
    void write(const EncodableMap& map) {
        tag(Tag::map);
        size(map.size());
        // std::map yields keys in operator< order, so equal maps encode to the same bytes.
        for (const auto& [key, item] : map) {
            value(key);
            value(item);
        }
    }
    void tag(Tag t) { byte(static_cast<std::uint8_t>(t)); }

    ByteBuffer bytes_;
};

// Reads from a buffer it never trusts: every read checks what is left, and a
// failed read leaves the reader failed for good.
class Reader {
public:
    explicit Reader(const ByteBuffer& bytes) : bytes_(bytes) {}

    // Decoders check this after their last value to refuse trailing data.
    bool atEnd() const { return pos_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::optional<std::uint8_t> byte() {
        if (remaining() < 1) {
            return std::nullopt;
        }
        return bytes_[pos_++];
    }

    template <class T>
    std::optional<T> littleEndian() {
        if (remaining() < sizeof(T)) {
            return std::nullopt;
        }
        // Assembled as unsigned, then converted: FE FF FF FF read as int32 gives -2.
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits |= static_cast<std::make_unsigned_t<T>>(bytes_[pos_ + i]) << (8 * i);
        }
        pos_ += sizeof(T);
        return static_cast<T>(bits);
    }

    std::optional<std::size_t> size() {
        const auto first = byte();
        if (!first) {
            return std::nullopt;
        }
        // The longer forms are accepted even for small sizes: FE 05 00 gives 5. A short or missing
        // extension gives std::nullopt.
        if (*first == kSize16) {
            return littleEndian<std::uint16_t>();
        }
        if (*first == kSize32) {
            return littleEndian<std::uint32_t>();
        }
        return *first;
    }

    // depth counts enclosing containers. The top value is at 0, and each list or map passes depth
    // + 1 to its items, so 64 nested lists decode and a 65th is refused at depth 64.
    std::optional<EncodableValue> value(int depth = 0) {
        const auto t = byte();
        if (!t) {
            return std::nullopt;
        }
        // Tag values with no case here, such as 5 or 9, fall through to the final return.
        switch (static_cast<Tag>(*t)) {
            case Tag::null:
                return EncodableValue();
            case Tag::boolTrue:
                return EncodableValue(true);
            case Tag::boolFalse:
                return EncodableValue(false);
            case Tag::int32:
                return wrap(littleEndian<std::int32_t>());
            case Tag::int64:
                return wrap(littleEndian<std::int64_t>());
            case Tag::float64: {
                const auto bits = littleEndian<std::uint64_t>();
                if (!bits) {
                    return std::nullopt;
                }
                return EncodableValue(std::bit_cast<double>(*bits));
            }
            case Tag::string:
                return wrap(blob<std::string>());
            case Tag::bytes:
                return wrap(blob<std::vector<std::uint8_t>>());
            case Tag::list:
                return depth < kMaxDepth ? list(depth + 1) : std::nullopt;
            case Tag::map:
                return depth < kMaxDepth ? map(depth + 1) : std::nullopt;
        }
        return std::nullopt;  // unknown tag
    }

private:
    template <class T>
    static std::optional<EncodableValue> wrap(std::optional<T> v) {
        if (!v) {
            return std::nullopt;
        }
        return EncodableValue(std::move(*v));
    }

    template <class Blob>
    std::optional<Blob> blob() {
        const auto n = size();
        // The size is checked against the bytes left before anything is copied, so a large claimed
        // size on a short buffer fails without allocating.
        if (!n || *n > remaining()) {
            return std::nullopt;
        }
        const auto* begin = bytes_.data() + pos_;
        pos_ += *n;
        return Blob(begin, begin + *n);
    }

    std::optional<EncodableValue> list(int depth) {
        const auto n = size();
        // Every item takes at least one byte: a larger count is a lie.
        if (!n || *n > remaining()) {
            return std::nullopt;
        }
        EncodableList items;
        // n is at most the bytes remaining, so this reservation is bounded by the input's size.
        items.reserve(*n);
        for (std::size_t i = 0; i < *n; ++i) {
            auto item = value(depth);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return EncodableValue(std::move(items));
    }

    std::optional<EncodableValue> map(int depth) {
        const auto n = size();
        // Each entry needs a key and a value of at least one byte each, so with 5 bytes left at
        // most 2 entries pass.
        if (!n || *n > remaining() / 2) {
            return std::nullopt;
        }
        EncodableMap entries;
        for (std::size_t i = 0; i < *n; ++i) {
            auto key = value(depth);
            if (!key) {
                return std::nullopt;
            }
            auto item = value(depth);
            if (!item) {
                return std::nullopt;
            }
            // A key given twice makes the map ambiguous.
            if (!entries.emplace(std::move(*key), std::move(*item)).second) {
                // Keys compare through operator<, so two NaNs with the same bits are duplicates
                // while 0.0 and -0.0 are distinct keys.
                return std::nullopt;
            }
        }
        return EncodableValue(std::move(entries));
    }

    const ByteBuffer& bytes_;
    std::size_t pos_ = 0;
};

// Decodes a full value and accepts it only when it is a string; an int or a null in its place
// fails the read.
std::optional<std::string> readString(Reader& reader) {
    auto v = reader.value();
    if (!v) {
        return std::nullopt;
    }
    const auto* s = v->as<std::string>();
    if (!s) {
        return std::nullopt;
    }
    return *s;
}

}  // namespace

ByteBuffer encodeValue(const EncodableValue& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

std::optional<EncodableValue> decodeValue(const ByteBuffer& bytes) {
    Reader reader(bytes);
    auto value = reader.value();
    if (!value || !reader.atEnd()) {
        return std::nullopt;
    }
    return value;
}

ByteBuffer encodeMethodCall(const MethodCall& call) {
    Writer writer;
    // There is no envelope or count: just the method name as a string value, then the argument.
    writer.value(EncodableValue(call.method));
    writer.value(call.argument);
    return writer.take();
}

std::optional<MethodCall> decodeMethodCall(const ByteBuffer& bytes) {
    Reader reader(bytes);
    auto method = readString(reader);
    if (!method) {
        return std::nullopt;
    }
    auto argument = reader.value();
    // The argument must end the buffer exactly.
    if (!argument || !reader.atEnd()) {
        return std::nullopt;
    }
    return MethodCall{std::move(*method), std::move(*argument)};
}

ByteBuffer encodeReply(const MethodReply& reply) {
    Writer writer;
    switch (reply.kind) {
        case MethodReply::Kind::success:
            writer.byte(static_cast<std::uint8_t>(Envelope::success));
            writer.value(reply.value);
            break;
        case MethodReply::Kind::error:
            writer.byte(static_cast<std::uint8_t>(Envelope::error));
            writer.value(EncodableValue(reply.errorCode));
            writer.value(EncodableValue(reply.errorMessage));
            writer.value(reply.errorDetails);
            break;
        // Writes nothing, so the reply is the empty buffer, the same bytes a messenger sends when
        // no handler exists.
        case MethodReply::Kind::notImplemented:
            break;
    }
    return writer.take();
}

std::optional<MethodReply> decodeReply(const ByteBuffer& bytes) {
    // Empty bytes mean no handler or an unknown method, and both read as not implemented.
    if (bytes.empty()) {
        return MethodReply::notImplemented();
    }
    Reader reader(bytes);
    const auto envelope = reader.byte();
    std::optional<MethodReply> reply;
    // A missing envelope byte compares unequal to both values and leaves reply empty.
    if (envelope == static_cast<std::uint8_t>(Envelope::success)) {
        if (auto value = reader.value()) {
            reply = MethodReply::success(std::move(*value));
        }
    } else if (envelope == static_cast<std::uint8_t>(Envelope::error)) {
        auto code = readString(reader);
        // Each part is read only when the one before succeeded; code and message must be strings,
        // and details may be any value.
        auto message = code ? readString(reader) : std::nullopt;
        auto details = message ? reader.value() : std::nullopt;
        if (details) {
            reply = MethodReply::error(std::move(*code), std::move(*message), std::move(*details));
        }
    }
    // Trailing bytes after a well-formed reply still reject it.
    if (!reply || !reader.atEnd()) {
        return std::nullopt;
    }
    return reply;
}

}  // namespace StandardMethodCodec
}  // namespace orvek::engine
