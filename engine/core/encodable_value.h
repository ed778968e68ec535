#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orvek::engine {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

// One value of the standard method encoding: what crosses a channel. Strings
// are UTF-8 bytes as sent; nothing checks them here, receivers decide.
class EncodableValue {
public:
    using Variant =
        std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                     std::vector<std::uint8_t>, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(bool v) : value_(v) {}
    EncodableValue(std::int32_t v) : value_(v) {}
    EncodableValue(std::int64_t v) : value_(v) {}
    EncodableValue(double v) : value_(v) {}
    EncodableValue(std::string v) : value_(std::move(v)) {}
    EncodableValue(const char* v) : value_(std::string(v)) {}
    EncodableValue(std::vector<std::uint8_t> v) : value_(std::move(v)) {}
    EncodableValue(EncodableList v) : value_(std::move(v)) {}
    EncodableValue(EncodableMap v) : value_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    const Variant& variant() const { return value_; }

    friend bool operator==(const EncodableValue&, const EncodableValue&) = default;
    // Map keys need a strict weak order, which a plain < on doubles is not once
    // a NaN comes in from the other end: doubles go in IEEE total order.
    friend bool operator<(const EncodableValue& a, const EncodableValue& b) {
        const double* x = a.as<double>();
        const double* y = b.as<double>();
        if (x && y) {
            return std::strong_order(*x, *y) < 0;
        }
        return a.value_ < b.value_;
    }

private:
    Variant value_;
};

}  // namespace orvek::engine
