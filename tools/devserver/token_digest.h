#pragma once

#include <string>
#include <string_view>

namespace orvek::devserver {

// The server keeps and compares only digests of client tokens, never the tokens.
std::string tokenDigest(std::string_view token);  // SHA-256, hexadecimal

// A short, non-reversible name of a token for logs and the admin view.
std::string tokenFingerprint(std::string_view token);

}  // namespace orvek::devserver
