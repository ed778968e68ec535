/*
 * Hashes a client token with SHA-256 through OpenSSL and returns the digest as hexadecimal text.
 * The fingerprint is the first eight digits of that text, so it stands for only the first four
 * bytes of the digest.
 */
#include "token_digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace orvek::devserver {

namespace {

constexpr std::size_t kFingerprintLength = 8;

}  // namespace

std::string tokenDigest(std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(token.data(), token.size(), digest, &digestLength, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    char hex[2 * EVP_MAX_MD_SIZE + 1];
    std::size_t hexLength = 0;
    // A zero separator writes the digits with nothing between them, which gives 64 digits for a
    // SHA-256 digest.
    if (OPENSSL_buf2hexstr_ex(hex, sizeof hex, &hexLength, digest, digestLength, '\0') != 1) {
        throw std::runtime_error("hex encoding failed");
    }
    return std::string(hex, hexLength - 1);  // the length counts the terminating zero
}

std::string tokenFingerprint(std::string_view token) {
    return tokenDigest(token).substr(0, kFingerprintLength);
}

}  // namespace orvek::devserver
