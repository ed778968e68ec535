#pragma once

#include <QByteArray>
#include <QString>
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
// Tells, while the bytes are read, whether a value is kept, as
// nlohmann::json's parser callback does: the depth, what was just read, the
// value. A value not kept is left out with everything in it; a container
// left out at its start is never built, so a reply can be read in part
// without the cost of the rest.
using JsonKeep = nlohmann::json::parser_callback_t;

// decodeJson that keeps only what keep allows; everything when keep is empty.
std::optional<nlohmann::json> decodeJson(const QByteArray& bytes, const JsonKeep& keep);
// The same, keeping an object's members in the order written.
std::optional<nlohmann::ordered_json> decodeOrderedJson(const QByteArray& bytes);

// A member's value as text: a text as it is, a number as JSON writes it
// ("42", "4.5"), "true" or "false"; null, arrays and objects give the empty
// text.
QString jsonText(const nlohmann::json& value);

// jsonText of an object's member; the empty text when there is no such
// member (or no object).
QString jsonMemberText(const nlohmann::json& object, const char* name);

// The text form of any value: jsonText, except that an array or an object
// gives its compact JSON text. Only values from decodeJson, whose depth is
// limited: printing recurses once per level.
QString jsonTextForm(const nlohmann::json& value);

// jsonTextForm of an object's member; the empty text when there is no such
// member (or no object).
QString jsonMemberTextForm(const nlohmann::json& object, const char* name);

}  // namespace orvek
