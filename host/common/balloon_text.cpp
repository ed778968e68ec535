/*
 * Cuts UTF-16 text to a unit limit for the tray balloon without leaving the high half of a
 * surrogate pair at the end.
 */
#include "balloon_text.h"

namespace orvek::host {

namespace {
bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
}  // namespace

std::u16string_view cutUtf16(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) {
        return text;
    }
    std::size_t length = maxUnits;
    // With maxUnits 3 and a pair at positions 2 and 3, text[2] is high, so only 2 units are kept.
    if (length > 0 && isHighSurrogate(text[length - 1])) {
        --length;
    }
    return text.substr(0, length);
}

}  // namespace orvek::host
