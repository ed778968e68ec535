#include "identity_document.h"

#include <nlohmann/json.hpp>

#include "json_decode.h"

namespace orvek {

namespace {

// A member as text, whatever its JSON type; a missing or null member is the
// empty text.
QString memberText(const nlohmann::json& document, const char* name) {
    const auto it = document.find(name);
    if (it == document.end() || it->is_null()) {
        return {};
    }
    if (it->is_structured()) {
        return QString::fromStdString(it->dump());
    }
    return jsonText(*it);
}

}  // namespace

QByteArray IdentityDocument::toJson() const {
    const nlohmann::ordered_json document = {
        {"schema_version", 2},
        {"computer_name", computerName.toStdString()},
        {"windows_session_id", windowsSessionId},
        {"device_id", deviceId.toStdString()},
        {"client_token_dpapi", clientTokenDpapi.toStdString()},
    };
    return QByteArray::fromStdString(document.dump());
}

IdentityDocument IdentityDocument::parseFor(const QByteArray& bytes, const QString& computerName,
                                            int windowsSessionId) {
    // Through the depth limit: a member's text form is printed, and printing
    // recurses once per level.
    const std::optional<nlohmann::json> document = decodeJson(bytes);
    if (!document || !document->is_object()) {
        throw IdentityDocumentFormatError("Invalid local identity document.");
    }
    bool isNumber = false;
    const int session = memberText(*document, "windows_session_id").toInt(&isNumber, 10);
    IdentityDocument result{
        memberText(*document, "computer_name").trimmed(),
        session,
        memberText(*document, "device_id").trimmed(),
        memberText(*document, "client_token_dpapi").trimmed(),
    };
    if (result.computerName.toLower() != computerName.toLower() || !isNumber ||
        session != windowsSessionId || result.deviceId.isEmpty() ||
        result.clientTokenDpapi.isEmpty()) {
        throw IdentityDocumentFormatError("Incomplete local identity document.");
    }
    return result;
}

}  // namespace orvek
