#pragma once

#include <QByteArray>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;

namespace orvek::release {

// RSASSA-PKCS1-v1_5 with SHA-256 over the payload, as one line of standard
// Base64: the scheme the client checks. Throws std::runtime_error.
QString signPayload(EVP_PKEY* privateKey, const QByteArray& payload);

// True when the signature (raw bytes) over the payload holds for the key.
bool payloadSignatureHolds(EVP_PKEY* publicKey, const QByteArray& payload,
                           const QByteArray& signature);

}  // namespace orvek::release
