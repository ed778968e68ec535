#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace orvek::devserver {

// The body of a JSON call: 400 when it is not JSON, 422 when it is not an object.
nlohmann::json parseJsonObject(const std::string& body);

// Typed members of a JSON object from a call. A missing or mistyped member is
// answered with 422 naming the member.
class JsonFields {
public:
    explicit JsonFields(const nlohmann::json& object) : object_(object) {}

    // A string that is not blank; returned trimmed.
    std::string requiredText(const std::string& key) const;
    // A string, or the empty text when the member is absent or null.
    std::string optionalText(const std::string& key) const;
    std::int64_t requiredInteger(const std::string& key) const;
    std::int64_t optionalInteger(const std::string& key, std::int64_t fallback) const;
    bool optionalBoolean(const std::string& key, bool fallback) const;

private:
    const nlohmann::json* member(const std::string& key) const;

    const nlohmann::json& object_;
};

}  // namespace orvek::devserver
