#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace orvek {

// The preference file's format, apart from the file so that it can be tested
// and fuzzed alone: the values in its bytes (none when they are not a JSON
// object within the depth limit), and the text a write puts in the file.
std::optional<nlohmann::ordered_json> parsePreferenceValues(const QByteArray& bytes);
std::string formatPreferenceValues(const nlohmann::ordered_json& values);

}  // namespace orvek
