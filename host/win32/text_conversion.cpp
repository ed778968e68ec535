/*
 * Converts text between UTF-8 and UTF-16 through Win32 in two passes. The first call, with no
 * output buffer, measures the result, and the second writes it. The invalid-character flags make
 * any bad sequence fail the call, so the result is then empty.
 */
#include "text_conversion.h"

#include <windows.h>

#include <climits>

namespace orvek::host {

std::wstring Utf8ToUtf16(std::string_view text) {
    // Lengths go to Win32 as int, so longer text cannot be passed.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    // 0 means failure, which includes an invalid sequence.
    if (units <= 0) {
        return {};
    }
    std::wstring result(static_cast<std::size_t>(units), L'\0');
    // The written count must equal the measured one, or the result is dropped.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(),
                            units) != units) {
        return {};
    }
    return result;
}

std::string Utf16ToUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, result.data(),
                            bytes, nullptr, nullptr) != bytes) {
        return {};
    }
    return result;
}

}  // namespace orvek::host
