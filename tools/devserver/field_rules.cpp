/*
 * Implements the value checks of field_rules.h with plain byte scans. Only isUtf8 relies on
 * nlohmann::json, whose dump throws type_error on invalid UTF-8.
 */
#include "field_rules.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvek::devserver {

namespace {

bool allDigits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isRustDeskId(const std::string& text) {
    // Lengths count bytes. find_first_not_of('0') refuses ids made only of zeros: "000000" fails
    // while "000001" passes.
    return text.size() >= 6 && text.size() <= 12 && allDigits(text) &&
           text.find_first_not_of('0') != std::string::npos;
}

bool isKzPhone(const std::string& text) {
    // Exactly 12 bytes, so "+7" followed by ten ASCII digits; a number written with spaces or a
    // leading "8" fails.
    return text.size() == 12 && text.starts_with("+7") &&
           allDigits(std::string_view(text).substr(2));
}

bool isUtf8(const std::string& text) {
    try {
        // Serialising checks every byte sequence and refuses malformed ones.
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::string trimmed(const std::string& text) {
    constexpr const char* kWhiteSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kWhiteSpace);
    // last must exist once first does. For "  ab " first is 2 and last is 3, giving "ab".
    return text.substr(first, last - first + 1);
}

bool equalIgnoringCase(const std::string& left, const std::string& right) {
    // ranges::equal also requires equal lengths. Bytes pass through unsigned char, as tolower
    // requires.
    return std::ranges::equal(left, right, [](unsigned char a, unsigned char b) {
        return std::tolower(a) == std::tolower(b);
    });
}

}  // namespace orvek::devserver
