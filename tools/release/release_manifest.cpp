/*
 * Builds the version endpoint's signed manifest and judges received ones, using the same rule
 * check, brokenManifestRule, on both paths. signedRelease fills the fields, runs the check with a
 * placeholder signature, reads the manifest and only then signs its payload. untrustedBecause runs
 * the check, then tests the Base64 form, then checks the signature against the public key.
 */
#include "release_manifest.h"

#include "backend/service_endpoints.h"
#include "release_signature.h"

namespace orvek::release {

namespace {

// What each field rule of the client asks, for the refusal's text.
std::string ruleText(std::string_view field) {
    // Nine field names with their readable rules, searched in order; a name that is not listed is
    // returned as it stands.
    static const std::pair<std::string_view, std::string_view> rules[] = {
        {"reply", "the manifest is not a JSON object"},
        {"version", "version must be three decimal numbers joined by dots (1.0.30)"},
        {"build", "build must be a decimal integer above the client's own build"},
        {"download_url", "download_url must be exactly the website's installer address"},
        {"sha256", "sha256 must be 64 hexadecimal digits"},
        {"size_bytes", "size_bytes must be from 1048576 to 268435456"},
        {"automatic_update", "automatic_update must be true or false"},
        {"required", "required must be true or false"},
        {"release_signature", "release_signature must not be empty"},
    };
    for (const auto& [name, text] : rules) {
        if (name == field) {
            return std::string(text);
        }
    }
    return std::string(field);
}

}  // namespace

QString installerAddress(const QString& websiteOrigin) {
    return websiteOrigin + kInstallerPath;
}

QString manifestSignature(EVP_PKEY* privateKey, const UpdateManifest& manifest) {
    return signPayload(privateKey, signedPayload(manifest));
}

nlohmann::ordered_json signedRelease(const ReleaseDescription& release,
                                     const InstallerFacts& installer, EVP_PKEY* privateKey) {
    const QString address = installerAddress(release.websiteOrigin);
    nlohmann::ordered_json reply;
    reply["version"] = release.version.toStdString();
    reply["build"] = release.build;
    reply["download_url"] = address.toStdString();
    reply["sha256"] = installer.sha256.toStdString();
    reply["size_bytes"] = installer.sizeBytes;
    reply["automatic_update"] = release.automaticUpdate;
    reply["required"] = release.required;
    // Stands for the signature while the rules are applied.
    reply["release_signature"] = "unsigned";
    // The rule check takes an unordered nlohmann::json, so a copy is made, while reply keeps the
    // client's field order for the output.
    const nlohmann::json unsignedReply = reply;
    if (const auto broken = brokenManifestRule(unsignedReply, address)) {
        throw ReleaseRefused(ruleText(*broken));
    }
    // The manifest is read only after the check found no broken rule, which is why the result is
    // used without a test.
    const auto manifest = readUpdateManifest(unsignedReply, address);
    reply["release_signature"] = manifestSignature(privateKey, *manifest).toStdString();
    return reply;
}

std::optional<std::string> untrustedBecause(const nlohmann::json& reply,
                                            const QString& installerAddress, EVP_PKEY* publicKey) {
    if (const auto broken = brokenManifestRule(reply, installerAddress)) {
        return ruleText(*broken);
    }
    const auto manifest = readUpdateManifest(reply, installerAddress);
    // This is checked first because QByteArray::fromBase64 in its default mode skips characters it
    // does not know instead of failing.
    if (!isStandardBase64(manifest->signature)) {
        return "release_signature is not standard Base64";
    }
    const QByteArray signature = QByteArray::fromBase64(manifest->signature.toLatin1());
    if (!payloadSignatureHolds(publicKey, signedPayload(*manifest), signature)) {
        return "release_signature does not fit the manifest and the public key";
    }
    return std::nullopt;
}

}  // namespace orvek::release
