/*
 * Checks an RSA signature with OpenSSL, as the client's PowerShell script would. checkSignature
 * decodes the base64 input into JSON and builds a public key from the XML member through
 * parseKeyXml and makeKey. It then decodes the payload and signature and prints valid or invalid
 * with exit code 0. Each failure along the way prints one line on standard error and returns
 * kScriptFailed, as a thrown error in the script would.
 */
#include "signature_check_stand_in.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <QXmlStreamReader>
#include <memory>
#include <nlohmann/json.hpp>

#include "dotnet_base64.h"
#include "powershell_exit_codes.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

// Only a modulus of exactly this many bits makes a key; any other size counts as bad key data.
constexpr int kReleaseKeyBits = 3072;

int thrown(const QByteArray& message) {
    writeStderr(message + '\n');
    return kScriptFailed;
}

// [string]$values.<name>: a missing member or null is the empty text.
QString memberText(const nlohmann::json& values, const char* name) {
    // A non-object document, a missing member and JSON null all give empty text. A string gives
    // its contents, and any other value gives its JSON text, so 42 gives "42".
    if (!values.is_object() || !values.contains(name) || values[name].is_null()) {
        return {};
    }
    const nlohmann::json& value = values[name];
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

struct RsaPublicKey {
    QByteArray modulus;
    QByteArray exponent;
};

// FromXmlString: an RSAKeyValue element with Base64 Modulus and Exponent;
// other members (the private parts) are not needed to verify.
std::optional<RsaPublicKey> parseKeyXml(const QString& xml) {
    // The first element must be RSAKeyValue; any other element, or none at all, rejects the key.
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != u"RSAKeyValue") {
        return std::nullopt;
    }
    std::optional<QByteArray> modulus;
    std::optional<QByteArray> exponent;
    // Each child element is read to its end. Modulus and Exponent are decoded, and a repeated one
    // replaces the earlier value. Other elements are skipped.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        const QByteArray text = reader.readElementText().toLatin1();
        if (name == u"Modulus") {
            modulus = fromBase64String(text);
            if (!modulus) {
                return std::nullopt;
            }
        } else if (name == u"Exponent") {
            exponent = fromBase64String(text);
            if (!exponent) {
                return std::nullopt;
            }
        }
    }
    // Both parts must be present and non-empty, and the XML must have been read without error.
    if (reader.hasError() || !modulus || !exponent || modulus->isEmpty() || exponent->isEmpty()) {
        return std::nullopt;
    }
    return RsaPublicKey{*modulus, *exponent};
}

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

Key makeKey(const RsaPublicKey& parts) {
    std::unique_ptr<BIGNUM, decltype(&BN_free)> n(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(parts.modulus.constData()),
                  static_cast<int>(parts.modulus.size()), nullptr),
        &BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> e(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(parts.exponent.constData()),
                  static_cast<int>(parts.exponent.size()), nullptr),
        &BN_free);
    // For example, a 384-byte modulus whose first byte has its top bit set has 3072 bits and
    // passes. A leading zero byte would give fewer bits and fail.
    if (!n || !e || BN_num_bits(n.get()) != kReleaseKeyBits) {
        return {};
    }
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    if (!builder || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        return {};
    }
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return {};
    }
    return Key(key);
}

// RSASSA-PKCS1-v1_5 with SHA-256; a signature of the wrong length or form
// is simply not valid, as VerifyData answers.
bool verifies(EVP_PKEY* key, const QByteArray& data, const QByteArray& signature) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    EVP_PKEY_CTX* keyContext = nullptr;
    // The key context handed back here belongs to the digest context and is freed with it, so it
    // is not freed separately.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, key) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    // Only a result of 1 means valid. 0 for a mismatch, and negative values for malformed
    // signatures, both count as invalid.
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<size_t>(data.size())) == 1;
}

}  // namespace

int checkSignature(const QString& input) {
    // Trimming matches the script's Trim() of the input text.
    const std::optional<QByteArray> json = fromBase64String(input.trimmed().toUtf8());
    if (!json) {
        return thrown("The input is not a valid Base-64 string.");
    }
    // UTF8.GetString replaces bad bytes instead of failing.
    const nlohmann::json values =
        nlohmann::json::parse(QString::fromUtf8(*json).toStdString(), nullptr, false);
    // Parsing without exceptions marks bad JSON as discarded instead of throwing.
    if (values.is_discarded()) {
        return thrown("Invalid JSON primitive.");
    }
    // A missing or malformed key member ends up as text that parseKeyXml or makeKey rejects, so
    // every key problem gives the same message.
    const std::optional<RsaPublicKey> parts = parseKeyXml(memberText(values, "public_key_xml"));
    const Key key = parts ? makeKey(*parts) : Key();
    if (!key) {
        return thrown("Bad Data.");
    }
    const std::optional<QByteArray> payload =
        fromBase64String(memberText(values, "payload_base64").toUtf8());
    const std::optional<QByteArray> signature =
        fromBase64String(memberText(values, "signature_base64").toUtf8());
    if (!payload || !signature) {
        return thrown("The input is not a valid Base-64 string.");
    }
    // The answer is written with no line end after it.
    writeStdout(verifies(key.get(), *payload, *signature) ? "valid" : "invalid");
    return 0;
}

}  // namespace orvek::winstubs
