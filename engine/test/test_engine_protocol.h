#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "standard_method_codec.h"

// How a test drives the test engine inside a running host, and what the engine
// reports back.
//
// To the engine: WM_COPYDATA to the view window (class kViewClassName, the
// host's content child). lpData holds a channel name, a NUL byte and the
// encoded message; dwData is a tag the test chooses. The engine's application
// side sends the message to the host on that channel.
//
// From the engine: one line per event appended to the file named by the
// environment variable kEventsVariable (nothing is written without it).
// Byte values are lower-case hex of the standard encoding:
//   engine <value>        engine created; value is the list [assets path, ICU
//                         path, library path, entry point, [arguments...]]
//   view <width> <height> view created, physical pixels
//   plugin <name>         a plug-in registered itself
//   frame shown|hidden    a frame was drawn while the view was visible on
//                         screen or not (the next-frame callback follows)
//   fonts                 the system fonts were reloaded
//   call <channel> <message>   the host sent a message to the application
//   reply <tag> <reply>   the host answered the message sent with that tag
//   com held|released     at shutdown: whether COM was still initialised on
//                         the thread (the real engine's file dialog needs it)
//   destroyed             the engine was shut down
//
// The environment variable kShutdownDelayVariable, a number of milliseconds,
// makes the engine's shutdown take that long, as an application whose work
// does not end at once.
namespace orvek::engine::test {

inline constexpr wchar_t kViewClassName[] = L"ORVEK_TEST_ENGINE_VIEW";
inline constexpr wchar_t kEventsVariable[] = L"ORVEK_TEST_ENGINE_EVENTS";
inline constexpr wchar_t kShutdownDelayVariable[] = L"ORVEK_TEST_ENGINE_SHUTDOWN_MS";

inline std::string toHex(const ByteBuffer& bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

inline std::optional<ByteBuffer> fromHex(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    ByteBuffer bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace orvek::engine::test
