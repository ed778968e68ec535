/*
 * Signs and checks payloads with OpenSSL's one-shot digest-sign and digest-verify calls, setting
 * PKCS#1 v1.5 padding on the key context that each init hands back. Signing throws on failure,
 * while checking folds every failure into false.
 */
#include "release_signature.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace orvek::release {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

QString signPayload(EVP_PKEY* privateKey, const QByteArray& payload) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // keyContext belongs to the digest context and is freed with it, so it is not wrapped.
    EVP_PKEY_CTX* keyContext = nullptr;
    std::size_t size = 0;
    // The first EVP_DigestSign, with a null buffer, asks only for the largest signature size. The
    // second call writes the signature and sets its true size, which the resize then applies.
    if (!context ||
        EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, privateKey) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, bytes(payload),
                       static_cast<std::size_t>(payload.size())) != 1) {
        throw std::runtime_error("cannot sign with this key");
    }
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       bytes(payload), static_cast<std::size_t>(payload.size())) != 1) {
        throw std::runtime_error("cannot sign with this key");
    }
    signature.resize(static_cast<qsizetype>(size));
    // A 3072-bit key gives 384 bytes, which become 512 Base64 characters, written without line
    // breaks.
    return QString::fromLatin1(signature.toBase64());
}

bool payloadSignatureHolds(EVP_PKEY* publicKey, const QByteArray& payload,
                           const QByteArray& signature) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;
    // Allocation, key or padding failures give false just like a wrong signature, so the caller
    // cannot tell them apart.
    return context &&
           EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, publicKey) ==
               1 &&
           EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) == 1 &&
           EVP_DigestVerify(context.get(), bytes(signature),
                            static_cast<std::size_t>(signature.size()), bytes(payload),
                            static_cast<std::size_t>(payload.size())) == 1;
}

}  // namespace orvek::release
