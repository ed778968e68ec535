/*
 * Turns a parsed version reply into an UpdateManifest and decides whether it may go on to
 * signature checking. manifestFields reads and normalises the fields, and brokenRule applies the
 * field rules in a fixed order. readUpdateManifest and brokenManifestRule share both, so the
 * client and the release tool reject the same replies for the same reason. signedPayload rebuilds
 * the exact bytes the release key signed from an accepted manifest, and verificationInput wraps
 * them with the key and signature for the runner.
 */
#include "update/update_manifest.h"

#include <QStringList>
#include <algorithm>

#include "platform/app_version.h"
#include "platform/json_decode.h"

namespace orvek {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// ^\d+\.\d+\.\d+$ with ASCII digits.
bool isReleaseVersion(const QString& version) {
    const QStringList parts = version.split(u'.');
    if (parts.size() != 3) {
        return false;
    }
    for (const QString& part : parts) {
        if (part.isEmpty() || !std::all_of(part.begin(), part.end(), isAsciiDigit)) {
            return false;
        }
    }
    return true;
}

// ^[0-9A-F]{64}$
bool isUpperHexDigest(const QString& digest) {
    // Only upper-case A–F count here, which is why manifestFields upper-cases the digest before
    // this check; a 64-character lower-case digest in the reply still passes.
    return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](QChar c) {
               return isAsciiDigit(c) || (c >= u'A' && c <= u'F');
           });
}

qint64 decimalMember(const nlohmann::json& reply, const char* name) {
    bool ok = false;
    // Base 10 only. Text such as "12kb" or a missing member does not parse and gives 0, which the
    // size rule then rejects as below kMinReleaseSize.
    const qint64 value = jsonMemberTextForm(reply, name).toLongLong(&ok, 10);
    return ok ? value : 0;
}

bool isBooleanMember(const nlohmann::json& reply, const char* name) {
    const auto member = reply.find(name);
    return member != reply.end() && member->is_boolean();
}

UpdateManifest manifestFields(const nlohmann::json& reply) {
    UpdateManifest manifest;
    // automaticUpdate is left false here; readUpdateManifest fills it only after the rules confirm
    // that the member is a boolean.
    manifest.build = releaseBuild(reply);
    manifest.version = jsonMemberTextForm(reply, "version").trimmed();
    manifest.downloadUrl = jsonMemberTextForm(reply, "download_url").trimmed();
    manifest.sha256 = jsonMemberTextForm(reply, "sha256").trimmed().toUpper();
    manifest.sizeBytes = decimalMember(reply, "size_bytes");
    manifest.signature = jsonMemberTextForm(reply, "release_signature").trimmed();
    return manifest;
}

std::optional<std::string_view> brokenRule(const UpdateManifest& manifest,
                                           const nlohmann::json& reply,
                                           const QString& installerAddress) {
    // The checks run in this order and the first broken one is returned, so a reply wrong in
    // several fields is reported by the earliest of them.
    if (!isReleaseVersion(manifest.version)) {
        return "version";
    }
    // An equal build is rejected as well, so only a strictly newer build than the running one
    // counts; a missing build reads as 0.
    if (manifest.build <= kAppBuild) {
        return "build";
    }
    // Compared exactly after trimming, with no URL normalisation.
    if (manifest.downloadUrl != installerAddress) {
        return "download_url";
    }
    if (!isUpperHexDigest(manifest.sha256)) {
        return "sha256";
    }
    if (manifest.sizeBytes < kMinReleaseSize || manifest.sizeBytes > kMaxReleaseSize) {
        return "size_bytes";
    }
    if (!isBooleanMember(reply, "automatic_update")) {
        return "automatic_update";
    }
    // "required" must be a boolean, but its value is not stored in the manifest.
    if (!isBooleanMember(reply, "required")) {
        return "required";
    }
    if (manifest.signature.isEmpty()) {
        return "release_signature";
    }
    return std::nullopt;
}

}  // namespace

qint64 releaseBuild(const nlohmann::json& reply) {
    // A non-object reply or a missing member reads as "0". Text that is not a whole decimal
    // number, such as "7.1", also gives 0.
    const QString text = reply.is_object() && reply.contains("build")
                             ? jsonMemberTextForm(reply, "build")
                             : QStringLiteral("0");
    bool ok = false;
    const qint64 build = text.toLongLong(&ok, 10);
    return ok ? build : 0;
}

std::optional<UpdateManifest> readUpdateManifest(const nlohmann::json& reply,
                                                 const QString& installerAddress) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    UpdateManifest manifest = manifestFields(reply);
    if (brokenRule(manifest, reply, installerAddress)) {
        return std::nullopt;
    }
    // brokenRule has already confirmed that this member exists and is a boolean, so get<bool> does
    // not throw here.
    manifest.automaticUpdate = reply["automatic_update"].get<bool>();
    return manifest;
}

std::optional<std::string_view> brokenManifestRule(const nlohmann::json& reply,
                                                   const QString& installerAddress) {
    if (!reply.is_object()) {
        return "reply";
    }
    // manifestFields runs only on an object, as in readUpdateManifest.
    return brokenRule(manifestFields(reply), reply, installerAddress);
}

bool isStandardBase64(const QString& text) {
    if (text.isEmpty() || text.size() % 4 != 0) {
        return false;
    }
    qsizetype padding = 0;
    // Every '=' is counted. Once one has been seen, any later alphabet character fails, so "Q=I="
    // is rejected while "QUI=" passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              isAsciiDigit(c) || c == u'+' || c == u'/';
        // Padding only at the end.
        if (!alphabet || padding > 0) {
            return false;
        }
    }
    // More than two '=' fails, e.g. "Q===" with three.
    return padding <= 2;
}

QByteArray signedPayload(const UpdateManifest& manifest) {
    // Each of the eight lines ends with '\n', the last one included, so the payload ends "true\n"
    // or "false\n". Changing any line, its order or its text form changes the signed bytes, and
    // existing signatures would no longer match them.
    const QStringList lines{
        QStringLiteral("ORVEK-WINDOWS-UPDATE-V2"),
        QStringLiteral("windows_client"),
        manifest.version,
        QString::number(manifest.build),
        manifest.downloadUrl,
        manifest.sha256,
        QString::number(manifest.sizeBytes),
        manifest.automaticUpdate ? QStringLiteral("true") : QStringLiteral("false"),
    };
    QByteArray payload;
    for (const QString& line : lines) {
        payload += line.toUtf8() + '\n';
    }
    return payload;
}

QString verificationInput(const UpdateManifest& manifest, const QString& publicKeyXml) {
    // ordered_json keeps the members in insertion order, as the runner's input needs; a plain json
    // would sort the keys.
    nlohmann::ordered_json input;
    input["public_key_xml"] = publicKeyXml.toStdString();
    input["payload_base64"] = signedPayload(manifest).toBase64().toStdString();
    input["signature_base64"] = manifest.signature.toStdString();
    // dump() gives compact UTF-8. Its Base64 is pure ASCII, so reading it as Latin-1 loses
    // nothing.
    return QString::fromLatin1(QByteArray::fromStdString(input.dump()).toBase64());
}

}  // namespace orvek
