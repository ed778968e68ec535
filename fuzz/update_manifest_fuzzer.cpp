// The website's version reply, read up to the payload the release key signs.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/app_version.h"
#include "platform/json_decode.h"
#include "update/update_manifest.h"

namespace {

const QString kInstaller =
    QStringLiteral("http://127.0.0.1:18081/downloads/ORVEK_Service_Setup.exe");

bool isUpperHex(const QString& text) {
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<nlohmann::json> reply = orvek::decodeJson(bytes);
    if (!reply) {
        return 0;
    }
    const qint64 build = orvek::releaseBuild(*reply);
    const std::optional<orvek::UpdateManifest> manifest =
        orvek::readUpdateManifest(*reply, kInstaller);
    // The release tool's reason names a rule exactly when the client refuses.
    FUZZ_CHECK(orvek::brokenManifestRule(*reply, kInstaller).has_value() == !manifest);
    if (!manifest) {
        return 0;
    }
    // Only a newer release of the right form, for this installer, is read.
    FUZZ_CHECK(reply->is_object());
    FUZZ_CHECK(manifest->build == build && build > orvek::kAppBuild);
    FUZZ_CHECK(manifest->downloadUrl == kInstaller);
    FUZZ_CHECK(manifest->sha256.size() == 64 && isUpperHex(manifest->sha256));
    FUZZ_CHECK(manifest->sizeBytes >= orvek::kMinReleaseSize &&
               manifest->sizeBytes <= orvek::kMaxReleaseSize);
    FUZZ_CHECK(!manifest->signature.isEmpty());
    FUZZ_CHECK((*reply)["automatic_update"].is_boolean() && (*reply)["required"].is_boolean());

    // Eight lines, each ended by a line feed, none holding one of its own.
    const QByteArray payload = orvek::signedPayload(*manifest);
    FUZZ_CHECK(payload.endsWith('\n') && payload.count('\n') == 8);
    FUZZ_CHECK(payload.startsWith("ORVEK-WINDOWS-UPDATE-V2\nwindows_client\n"));

    const std::optional<nlohmann::json> input = orvek::decodeJson(QByteArray::fromBase64(
        orvek::verificationInput(*manifest, QStringLiteral("<RSAKeyValue/>")).toLatin1()));
    FUZZ_CHECK(input && input->size() == 3);
    FUZZ_CHECK((*input)["payload_base64"] == payload.toBase64().toStdString());
    FUZZ_CHECK((*input)["signature_base64"] == manifest->signature.toStdString());
    return 0;
}
