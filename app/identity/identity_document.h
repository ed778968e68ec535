#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace orvek {

// The identity document is not one this client can use here: not a JSON
// object, or made for another computer or session, or without its values.
// Such a document is replaced by a new identity.
class IdentityDocumentFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored identity of one Windows user in one session: the device
// identifier and the DPAPI-protected client token, bound to the computer
// name and the session number. The user is bound by the folder it lies in
// and by DPAPI, so the user name is not recorded.
struct IdentityDocument {
    QString computerName;
    int windowsSessionId = 0;
    QString deviceId;
    QString clientTokenDpapi;

    // Compact UTF-8 JSON with the members in their stored order, after
    // "schema_version" 2.
    QByteArray toJson() const;

    // The document in the bytes when it belongs to this computer (names
    // compared without case) and session and has both values; throws
    // IdentityDocumentFormatError otherwise.
    static IdentityDocument parseFor(const QByteArray& bytes, const QString& computerName,
                                     int windowsSessionId);
};

}  // namespace orvek
