#pragma once

#include <qcoro/qcorotask.h>

#include "platform/http_client.h"

namespace orvek {

// Who the client is, as the request server wants to see it on every call.
// The protected identity gives it; the backend only asks.
class ClientCredentials {
public:
    virtual ~ClientCredentials() = default;

    // The headers that prove the client's identity ("X-Client-Token"); throws
    // the identity's own failure when there is none.
    virtual QCoro::Task<HttpHeaders> clientHeaders() = 0;
};

}  // namespace orvek
