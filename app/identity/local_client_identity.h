#pragma once

#include <QString>

namespace orvek {

// Who this client is to the server: the device identifier sent in bodies and
// queries, and the secret client token sent in a header. Both non-empty.
struct LocalClientIdentity {
    QString deviceId;
    QString clientToken;

    friend bool operator==(const LocalClientIdentity&, const LocalClientIdentity&) = default;
};

}  // namespace orvek
