#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace orvek::release {

struct KeyFree {
    void operator()(EVP_PKEY* key) const;
};
using ReleaseKey = std::unique_ptr<EVP_PKEY, KeyFree>;

// A new RSA key pair of 3072 bits with the exponent 65537, the form the
// client takes.
ReleaseKey generateReleaseKey();

// Writes the private key as PEM into a new file that only its owner may read;
// an existing file is never replaced. Throws std::runtime_error.
void writePrivateKey(const EVP_PKEY* key, const std::filesystem::path& file);

// The private key of a PEM file; throws std::runtime_error when the file
// holds none.
ReleaseKey readPrivateKey(const std::filesystem::path& file);

// The public half as the RSAKeyValue XML text that the build takes
// (ORVEK_RELEASE_PUBLIC_KEY_XML).
QString publicKeyXml(const EVP_PKEY* key);

// The public key of an RSAKeyValue XML text; none when the text is not one.
ReleaseKey publicKeyFromXml(const QString& xml);

// The key's size in bits.
int keyBits(const EVP_PKEY* key);

}  // namespace orvek::release
