#pragma once

namespace orvek::winstubs {

// Exit codes of the client's PowerShell input wrapper.
inline constexpr int kNoInputLine = 64;   // standard input ended before a line
inline constexpr int kBadInput = 65;      // the line is not base64 of UTF-8
inline constexpr int kScriptFailed = 70;  // the script threw

}  // namespace orvek::winstubs
