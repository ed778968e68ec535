/*
 * Makes, stores and converts the RSA release keys with OpenSSL's EVP interface, each held in a
 * ReleaseKey that frees its EVP_PKEY through KeyFree. A new pair from generateReleaseKey goes to
 * writePrivateKey as PEM and to publicKeyXml as RSAKeyValue text. readPrivateKey loads the PEM
 * back for signing, and publicKeyFromXml rebuilds a public key from the XML for verifying. The
 * private-key functions throw std::runtime_error, while publicKeyFromXml answers null for any text
 * it cannot use.
 */
#include "release_key.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <QRegularExpression>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace orvek::release {

namespace {

constexpr int kKeyBits = 3072;
constexpr unsigned kPublicExponent = 65537;

// Lets Bignum own the BIGNUMs that OpenSSL hands over, so every early throw or return frees them.
struct BignumFree {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

// EVP_PKEY_get_bn_param allocates a fresh BIGNUM for the caller. A key without the named
// parameter, such as a non-RSA key, fails and throws.
Bignum keyNumber(const EVP_PKEY* key, const char* name) {
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1) {
        throw std::runtime_error("the key is not an RSA key");
    }
    return Bignum(number);
}

// Big-endian bytes without leading zeros, as the XML form writes them.
QByteArray bytesOf(const BIGNUM* number) {
    // BN_num_bytes gives the shortest length, so 65537 becomes the three bytes 01 00 01, which
    // Base64 writes as AQAB.
    QByteArray bytes(BN_num_bytes(number), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

std::optional<QByteArray> strictBase64(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Any character outside the Base64 alphabet aborts the decoding, and an empty element is
    // refused so that it never becomes the number zero.
    if (!decoded || decoded.decoded.isEmpty()) {
        return std::nullopt;
    }
    return decoded.decoded;
}

}  // namespace

void KeyFree::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

ReleaseKey generateReleaseKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr), &EVP_PKEY_CTX_free);
    Bignum exponent(BN_new());
    EVP_PKEY* key = nullptr;
    // The context and exponent are owned by smart pointers, so any failed step throws without
    // leaking; the set1 call leaves the exponent owned here.
    if (!context || !exponent || BN_set_word(exponent.get(), kPublicExponent) != 1 ||
        EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kKeyBits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &key) != 1) {
        throw std::runtime_error("cannot make an RSA key pair");
    }
    return ReleaseKey(key);
}

void writePrivateKey(const EVP_PKEY* key, const std::filesystem::path& file) {
    // O_EXCL makes the create fail on any existing file or link at that path, and 0600 gives only
    // the owner access, which the umask can narrow further.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot make " + file.string() + " (it must not exist yet)");
    }
    // fdopen takes over the descriptor only when it succeeds, hence the manual close on failure.
    std::FILE* stream = ::fdopen(descriptor, "wb");
    if (stream == nullptr) {
        ::close(descriptor);
        throw std::runtime_error("cannot write " + file.string());
    }
    // No cipher is given, so the PEM is unencrypted. The result is kept until fclose has flushed
    // the stream, so a failure in either step throws.
    const bool written =
        PEM_write_PrivateKey(stream, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (std::fclose(stream) != 0 || !written) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

ReleaseKey readPrivateKey(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
        throw std::runtime_error("cannot read " + file.string());
    }
    ReleaseKey key(PEM_read_PrivateKey(stream, nullptr, nullptr, nullptr));
    std::fclose(stream);
    // A PEM key of another type, such as EC, is refused here, as is an unreadable file.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
        throw std::runtime_error(file.string() + " holds no RSA private key in PEM form");
    }
    return key;
}

QString publicKeyXml(const EVP_PKEY* key) {
    const Bignum modulus = keyNumber(key, OSSL_PKEY_PARAM_RSA_N);
    const Bignum exponent = keyNumber(key, OSSL_PKEY_PARAM_RSA_E);
    return QStringLiteral("<RSAKeyValue><Modulus>%1</Modulus><Exponent>%2</Exponent></RSAKeyValue>")
        .arg(QString::fromLatin1(bytesOf(modulus.get()).toBase64()),
             QString::fromLatin1(bytesOf(exponent.get()).toBase64()));
}

ReleaseKey publicKeyFromXml(const QString& xml) {
    // Compiled once. The elements must come in this order, without attributes and with only
    // whitespace around them, and each element's content runs up to the next <.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*<RSAKeyValue>\s*<Modulus>([^<]*)</Modulus>\s*<Exponent>([^<]*)</Exponent>\s*</RSAKeyValue>\s*$)"));
    const QRegularExpressionMatch match = form.match(xml);
    if (!match.hasMatch()) {
        return nullptr;
    }
    const auto modulusBytes = strictBase64(match.captured(1));
    const auto exponentBytes = strictBase64(match.captured(2));
    if (!modulusBytes || !exponentBytes) {
        return nullptr;
    }
    const auto number = [](const QByteArray& bytes) {
        // BN_bin2bn reads the bytes as an unsigned big-endian number and returns null on failure,
        // which the check below turns into no key.
        return Bignum(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()), nullptr));
    };
    const Bignum modulus = number(*modulusBytes);
    const Bignum exponent = number(*exponentBytes);
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    // Zero is no key, and has no XML form to be written back in.
    if (!modulus || !exponent || BN_is_zero(modulus.get()) || BN_is_zero(exponent.get()) ||
        !builder ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get()) != 1) {
        return nullptr;
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> parameters(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    // EVP_PKEY_PUBLIC_KEY selects only the public parts, so the resulting key can verify but never
    // sign.
    if (!parameters || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, parameters.get()) != 1) {
        return nullptr;
    }
    return ReleaseKey(key);
}

int keyBits(const EVP_PKEY* key) {
    return EVP_PKEY_get_bits(key);
}

}  // namespace orvek::release
