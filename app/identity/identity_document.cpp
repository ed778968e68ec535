/*
 * Writes and checks the stored identity record of one session. toJson writes a fixed set of
 * members, while parseFor reads each member's text form and accepts the document only when it
 * matches the given computer and session and holds both values. Any mismatch throws
 * IdentityDocumentFormatError.
 */
#include "identity/identity_document.h"

#include <nlohmann/json.hpp>

#include "platform/json_decode.h"

namespace orvek {

QByteArray IdentityDocument::toJson() const {
    const nlohmann::ordered_json document = {
        {"schema_version", 2},
        {"computer_name", computerName.toStdString()},
        {"windows_session_id", windowsSessionId},
        {"device_id", deviceId.toStdString()},
        {"client_token_dpapi", clientTokenDpapi.toStdString()},
    };
    // dump() with no indent gives compact JSON.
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
    // The text form lets a stored number 3 and a string "3" both give session 3. Base 10 means
    // "0x3" is not a number.
    const int session = jsonMemberTextForm(*document, "windows_session_id").toInt(&isNumber, 10);
    IdentityDocument result{
        jsonMemberTextForm(*document, "computer_name").trimmed(),
        session,
        jsonMemberTextForm(*document, "device_id").trimmed(),
        jsonMemberTextForm(*document, "client_token_dpapi").trimmed(),
    };
    // Computer names are compared case-insensitively after trimming the stored one, so "PC"
    // matches "pc". A session that fails to parse is rejected even when the number itself happens
    // to match.
    if (result.computerName.toLower() != computerName.toLower() || !isNumber ||
        session != windowsSessionId || result.deviceId.isEmpty() ||
        result.clientTokenDpapi.isEmpty()) {
        throw IdentityDocumentFormatError("Incomplete local identity document.");
    }
    return result;
}

}  // namespace orvek
