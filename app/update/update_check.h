#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "powershell_runner.h"
#include "required_windows_update.h"
#include "service_backend.h"

namespace orvek {

// Release sizes a manifest may announce, both included.
inline constexpr qint64 kMinReleaseSize = 1024 * 1024;
inline constexpr qint64 kMaxReleaseSize = 256 * 1024 * 1024;

enum class UpdateManifestVerification {
    trusted,
    invalidManifest,
    invalidSignature,
    verifierUnavailable
};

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

// Standard Base64 with its padding, and nothing else.
bool isStandardBase64(const QString& text);

// The exact bytes the release key signs.
QByteArray signedPayload(const UpdateManifest& manifest);

// The runner's input: Base64 of the JSON {public_key_xml, payload_base64,
// signature_base64}, in that order.
QString verificationInput(const UpdateManifest& manifest, const QString& publicKeyXml);

// The PowerShell script that checks the signature; it prints "valid" or
// "invalid".
const QString& signatureCheckScript();

// What one check found, and the text a check the customer asked for shows.
struct UpdateCheckOutcome {
    enum class Kind {
        upToDate,        // the server knows no newer build
        requiredUpdate,  // a verified release that may be installed automatically
        untrusted,       // a newer build whose manifest or signature failed
        notYetAllowed,   // verified, but the server does not allow it yet
        failed,          // no usable reply
    };
    Kind kind = Kind::failed;
    // Set for untrusted.
    UpdateManifestVerification verification = UpdateManifestVerification::trusted;
    // Set for requiredUpdate.
    std::optional<RequiredWindowsUpdate> requiredUpdate = {};

    // Empty for requiredUpdate: the gate says it all.
    QString manualText() const;
};

// The version check on the website and the verification of the release it
// announces. Both objects must outlive the check and every call.
class UpdateCheck {
public:
    UpdateCheck(ServiceBackend& backend, PowerShellRunner& powerShell, QString releasePublicKeyXml);

    // One call to the version endpoint and, for a newer build, the
    // verification. Never throws but Cancelled, when the application closes.
    QCoro::Task<UpdateCheckOutcome> check();

    // The verification of one reply object.
    QCoro::Task<UpdateManifestVerification> verify(nlohmann::json reply);

private:
    ServiceBackend& backend_;
    PowerShellRunner& powerShell_;
    QString releasePublicKeyXml_;
};

}  // namespace orvek
