#pragma once

#include <cstddef>
#include <string>

namespace orvek::devserver {

// Rules for values the client sends, as the company's server checks them.

// The longest text field the server takes, in bytes; longer ones get 413.
inline constexpr std::size_t kMaxTextFieldBytes = 64 * 1024;

// 6 to 12 ASCII digits, not zeros only.
bool isRustDeskId(const std::string& text);

// "+7" and ten digits: the form in which the client stores and sends a phone.
bool isKzPhone(const std::string& text);

// Valid UTF-8, so that the text can be stored in the JSON state.
bool isUtf8(const std::string& text);

// The text without leading and trailing white space.
std::string trimmed(const std::string& text);

// The same text but for the case of ASCII letters (Windows names).
bool equalIgnoringCase(const std::string& left, const std::string& right);

}  // namespace orvek::devserver
