#pragma once

#include <cstddef>
#include <string_view>

namespace orvek::host {

// Limits of the tray balloon, in UTF-16 units and milliseconds.
inline constexpr std::size_t kBalloonTitleUnits = 63;
inline constexpr std::size_t kBalloonBodyUnits = 255;
inline constexpr int kBalloonTimeoutMs = 10000;

// The first maxUnits UTF-16 units of the text, one fewer when the cut would
// split a surrogate pair (half a character would show as garbage).
std::u16string_view cutUtf16(std::u16string_view text, std::size_t maxUnits);

}  // namespace orvek::host
