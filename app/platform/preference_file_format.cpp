#include "platform/preference_file_format.h"

#include "platform/json_decode.h"

namespace orvek {

using Json = nlohmann::ordered_json;

std::optional<Json> parsePreferenceValues(const QByteArray& bytes) {
    // Through the depth limit: a write copies and prints the values, both
    // recursing once per level.
    std::optional<Json> values = decodeOrderedJson(bytes);
    if (!values || !values->is_object()) {
        return std::nullopt;
    }
    return values;
}

std::string formatPreferenceValues(const Json& values) {
    return values.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace orvek
