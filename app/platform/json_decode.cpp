/*
 * Decodes outside bytes into nlohmann JSON through one template, which adds a parser callback that
 * refuses nesting beyond kMaxJsonDepth before the caller's keep is asked. The remaining functions
 * read scalar or structured values back as QString.
 */
#include "platform/json_decode.h"

namespace orvek {

namespace {

// Thrown from the callback to stop the parse at once. allow_exceptions=false only turns syntax
// errors into a discarded value, so this type is caught separately below.
struct TooDeep {};

template <class Json>
std::optional<Json> decodeWithDepthLimit(const QByteArray& bytes,
                                         const typename Json::parser_callback_t& keep = nullptr) {
    // Depth is checked on every event before keep is asked, so the limit holds whatever keep
    // decides. With no keep, every value is kept.
    const typename Json::parser_callback_t limitDepth =
        [&keep](int depth, typename Json::parse_event_t event, Json& value) {
            if (depth > kMaxJsonDepth) {
                throw TooDeep{};
            }
            return !keep || keep(depth, event, value);
        };
    try {
        Json value = Json::parse(bytes.cbegin(), bytes.cend(), limitDepth,
                                 /*allow_exceptions=*/false);
        // Syntax errors and invalid UTF-8 come back here as a discarded value rather than as an
        // exception.
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const TooDeep&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<nlohmann::json> decodeJson(const QByteArray& bytes) {
    return decodeWithDepthLimit<nlohmann::json>(bytes);
}

std::optional<nlohmann::json> decodeJson(const QByteArray& bytes, const JsonKeep& keep) {
    return decodeWithDepthLimit<nlohmann::json>(bytes, keep);
}

std::optional<nlohmann::ordered_json> decodeOrderedJson(const QByteArray& bytes) {
    return decodeWithDepthLimit<nlohmann::ordered_json>(bytes);
}

QString jsonText(const nlohmann::json& value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    // dump gives JSON's own spelling, so 42 becomes "42" and true becomes "true".
    if (value.is_number() || value.is_boolean()) {
        return QString::fromStdString(value.dump());
    }
    return {};
}

QString jsonMemberText(const nlohmann::json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() ? jsonText(*member) : QString();
}

QString jsonTextForm(const nlohmann::json& value) {
    if (value.is_structured()) {
        return QString::fromStdString(value.dump());
    }
    return jsonText(value);
}

QString jsonMemberTextForm(const nlohmann::json& object, const char* name) {
    const auto member = object.find(name);
    return member != object.end() ? jsonTextForm(*member) : QString();
}

}  // namespace orvek
