#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace orvek {

// Release sizes a manifest may announce, both included.
inline constexpr qint64 kMinReleaseSize = 1024 * 1024;
inline constexpr qint64 kMaxReleaseSize = 256 * 1024 * 1024;

// A version reply that passed every field rule; what the signature covers.
struct UpdateManifest {
    QString version;
    qint64 build = 0;
    QString downloadUrl;
    QString sha256;  // upper case
    qint64 sizeBytes = 0;
    bool automaticUpdate = false;
    QString signature;  // Base64, as received but trimmed
};

// The reply's build number: its text form as a decimal integer, 0 when it is
// missing or does not parse.
qint64 releaseBuild(const nlohmann::json& reply);

// The manifest when every field rule holds (a newer build, the version
// pattern, exactly the installer's address, the digest, the size, the two
// booleans and a signature that is not empty); none otherwise. The signature
// is not yet checked for Base64.
std::optional<UpdateManifest> readUpdateManifest(const nlohmann::json& reply,
                                                 const QString& installerAddress);

// The first field rule of readUpdateManifest that the reply breaks, named by
// its field ("version", "build", "download_url", "sha256", "size_bytes",
// "automatic_update", "required", "release_signature"; "reply" when it is not
// an object); none when all hold. For the release tool, which says why.
std::optional<std::string_view> brokenManifestRule(const nlohmann::json& reply,
                                                   const QString& installerAddress);

// Standard Base64 with its padding, and nothing else.
bool isStandardBase64(const QString& text);

// The exact bytes the release key signs.
QByteArray signedPayload(const UpdateManifest& manifest);

// The runner's input: Base64 of the JSON {public_key_xml, payload_base64,
// signature_base64}, in that order.
QString verificationInput(const UpdateManifest& manifest, const QString& publicKeyXml);

}  // namespace orvek
