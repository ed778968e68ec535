/*
 * Lists the push messages for one device that are newer than a given id. The caller is
 * authenticated through ClientAuth before any field is checked. Then "target" and "after_id" are
 * validated, and the store's messages are returned as a JSON array.
 */
#include "push_api.h"

#include <charconv>

#include "field_rules.h"
#include "http_error.h"
#include "http_reply.h"

namespace orvek::devserver {

namespace {

// A missing "after_id" means 0, which asks for every message. The texts "-1", "+5", "5 " and ""
// are all refused, the last because from_chars finds no digits.
std::int64_t readAfterId(const httplib::Request& request) {
    if (!request.has_param("after_id")) {
        return 0;
    }
    const std::string text = request.get_param_value("after_id");
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        throw HttpError(422, "\"after_id\" must be a whole number of 0 or more");
    }
    return value;
}

}  // namespace

void PushApi::install(Router& router) {
    router.get("/api/push/messages",
               [this](const httplib::Request& request, httplib::Response& response) {
                   listMessages(request, response);
               });
}

void PushApi::listMessages(const httplib::Request& request, httplib::Response& response) const {
    // The caller first: a wrong token learns nothing about the fields.
    const std::string deviceId = trimmed(request.get_param_value("device_id"));
    if (deviceId.empty()) {
        // Even without a device id, the token is checked before the 422 is answered, so the caller
        // is always judged ahead of the fields.
        auth_.byToken(request);
        throw HttpError(422, "\"device_id\" is required");
    }
    // The token is checked against this device before "target" and "after_id" are looked at.
    auth_.byDevice(request, deviceId);
    if (request.get_param_value("target") != "windows_client") {
        throw HttpError(422, "\"target\" must be \"windows_client\"");
    }
    const std::int64_t afterId = readAfterId(request);

    // Starting from an explicit array makes an empty result "[]" instead of null.
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    for (const PushMessage& message : store_.pushMessagesAfter(deviceId, afterId)) {
        messages.push_back({{"id", message.id},
                            {"title", message.title},
                            {"body", message.body},
                            {"url", message.url}});
    }
    replyJson(response, 200, {{"messages", messages}});
}

}  // namespace orvek::devserver
