#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "backend/service_backend.h"
#include "platform/powershell_runner.h"
#include "update/required_windows_update.h"
#include "update/update_manifest.h"

namespace orvek {

enum class UpdateManifestVerification {
    trusted,
    invalidManifest,
    invalidSignature,
    verifierUnavailable
};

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
