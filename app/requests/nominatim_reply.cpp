/*
 * Reads a reverse lookup's body as JSON and gives its trimmed display_name, throwing when the body
 * is no JSON object.
 */
#include "requests/nominatim_reply.h"

#include "platform/json_decode.h"

namespace orvek {

std::optional<QString> nominatimDisplayName(const QByteArray& body) {
    const std::optional<nlohmann::json> reply = decodeJson(body);
    if (!reply || !reply->is_object()) {
        throw NominatimReplyUnreadable();
    }
    const QString name = jsonMemberText(*reply, "display_name").trimmed();
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return name;
}

}  // namespace orvek
