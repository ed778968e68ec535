#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvek {

// Deeper documents are refused: printing or comparing a value recurses once
// per level, and what comes from outside may nest without end.
inline constexpr int kMaxJsonDepth = 64;

// The JSON value of UTF-8 bytes from outside (a server's reply, a file); none
// when they are not exactly one JSON value in strict UTF-8, or nest deeper
// than kMaxJsonDepth.
std::optional<nlohmann::json> decodeJson(const QByteArray& bytes);

}  // namespace orvek
