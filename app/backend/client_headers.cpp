/*
 * Builds the single header carrying the client token as UTF-8.
 */
#include "backend/client_headers.h"

namespace orvek {

HttpHeaders clientHeaders(const QString& clientToken) {
    return {{QByteArrayLiteral("X-Client-Token"), clientToken.toUtf8()}};
}

}  // namespace orvek
