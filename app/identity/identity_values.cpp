/*
 * Makes new identity values from secureRandomBytes, rendered as unpadded base64url.
 */
#include "identity/identity_values.h"

#include <chrono>

#include "platform/secure_random.h"

namespace orvek {

namespace {

QString randomBase64Url(qsizetype bytes) {
    // Unpadded base64url yields ceil(4n/3) characters: 12 bytes give 16 and 32 bytes give 43.
    return QString::fromLatin1(secureRandomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding |
                                                                 QByteArray::OmitTrailingEquals));
}

}  // namespace

qint64 microsecondsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString newDeviceId(qint64 nowMicroseconds) {
    // Worked example: time 123 gives "windows-123-" followed by 16 random characters.
    return QStringLiteral("windows-") + QString::number(nowMicroseconds) + u'-' +
           randomBase64Url(12);
}

QString newClientToken() {
    return randomBase64Url(32);
}

}  // namespace orvek
