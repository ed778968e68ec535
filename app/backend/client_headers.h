#pragma once

#include <QString>

#include "platform/http_client.h"

namespace orvek {

// The headers that prove who the client is on every request-server call:
// exactly "X-Client-Token". Callers add their own after it.
HttpHeaders clientHeaders(const QString& clientToken);

}  // namespace orvek
