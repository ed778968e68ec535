/*
 * Parses call bodies into a JSON object and reads typed members from it, turning each violation
 * into an HttpError. Unparsable JSON gets 400, a non-object body or a wrong member 422, and an
 * overlong string 413. Every accessor goes through member, which treats null like absence and
 * applies the size limit first, so even an optional string member over the limit is refused.
 */
#include "json_fields.h"

#include "field_rules.h"
#include "http_error.h"

namespace orvek::devserver {

namespace {

[[noreturn]] void rejectMember(const std::string& key, const std::string& expected) {
    // The message names the member, e.g. "name" must be a string.
    throw HttpError(422, "\"" + key + "\" must be " + expected);
}

}  // namespace

nlohmann::json parseJsonObject(const std::string& body) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error&) {
        throw HttpError(400, "body is not valid JSON");
    }
    if (!value.is_object()) {
        throw HttpError(422, "body must be a JSON object");
    }
    return value;
}

const nlohmann::json* JsonFields::member(const std::string& key) const {
    const auto found = object_.find(key);
    if (found == object_.end() || found->is_null()) {
        return nullptr;
    }
    // The limit is in bytes: 65,537 bytes gets 413, while 65,536 passes.
    if (found->is_string() && found->get_ref<const std::string&>().size() > kMaxTextFieldBytes) {
        throw HttpError(
            413, "\"" + key + "\" is longer than " + std::to_string(kMaxTextFieldBytes) + " bytes");
    }
    return &*found;
}

std::string JsonFields::requiredText(const std::string& key) const {
    const nlohmann::json* value = member(key);
    // A string of only white space counts as missing: "  " is refused, while " ab " returns "ab".
    if (value == nullptr || !value->is_string() || trimmed(value->get<std::string>()).empty()) {
        rejectMember(key, "a non-blank string");
    }
    return trimmed(value->get<std::string>());
}

std::string JsonFields::optionalText(const std::string& key) const {
    const nlohmann::json* value = member(key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_string()) {
        rejectMember(key, "a string");
    }
    // Unlike requiredText, the value is returned untrimmed.
    return value->get<std::string>();
}

std::int64_t JsonFields::requiredInteger(const std::string& key) const {
    const nlohmann::json* value = member(key);
    // A number with a fraction part, such as 3.5, is refused.
    if (value == nullptr || !value->is_number_integer()) {
        rejectMember(key, "an integer");
    }
    return value->get<std::int64_t>();
}

std::int64_t JsonFields::optionalInteger(const std::string& key, std::int64_t fallback) const {
    // A null member counts as absent and returns fallback; a present one is checked again by
    // requiredInteger.
    return member(key) == nullptr ? fallback : requiredInteger(key);
}

bool JsonFields::optionalBoolean(const std::string& key, bool fallback) const {
    const nlohmann::json* value = member(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        rejectMember(key, "true or false");
    }
    return value->get<bool>();
}

}  // namespace orvek::devserver
