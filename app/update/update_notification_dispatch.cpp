/*
 * Interprets the host's reply to an update-balloon request as an UpdateNotificationDispatch,
 * looking up map members by string key and tolerating members that are missing or of the wrong
 * type.
 */
#include "update/update_notification_dispatch.h"

namespace orvek {

namespace {

const engine::EncodableValue* entry(const engine::EncodableMap& map, const char* key) {
    const auto found = map.find(engine::EncodableValue(key));
    return found == map.end() ? nullptr : &found->second;
}

const std::string* textEntry(const engine::EncodableMap& map, const char* key) {
    const engine::EncodableValue* value = entry(map, key);
    // Null both when the key is missing and when as<std::string> yields null for it.
    return value != nullptr ? value->as<std::string>() : nullptr;
}

}  // namespace

UpdateNotificationDispatch UpdateNotificationDispatch::fromNative(
    const engine::EncodableValue& reply) {
    const QString invalid = QStringLiteral("invalid_native_response");
    const auto* map = reply.as<engine::EncodableMap>();
    const engine::EncodableValue* accepted = map != nullptr ? entry(*map, "accepted") : nullptr;
    // Nothing else is read unless the reply is a map holding a boolean "accepted".
    if (accepted == nullptr || accepted->as<bool>() == nullptr) {
        return {false, invalid};
    }
    const std::string* channel = textEntry(*map, "channel");
    const std::string* status = textEntry(*map, "status");
    // A map with a boolean "accepted" keeps the host's status word whenever it is a string, so
    // {"accepted": true, "channel": "tray", "status": "busy"} gives {false, "busy"}.
    return {*accepted->as<bool>() && channel != nullptr && *channel == "tray" &&
                status != nullptr && *status == "queued",
            status != nullptr ? QString::fromStdString(*status) : invalid};
}

}  // namespace orvek
