/*
 * Checks for a newer release and classifies the result. check() calls the version endpoint with
 * the app's build and compares the reply's build. For a newer release it reads the version and the
 * automatic flag, then verify() validates the manifest and checks its signature in a PowerShell
 * script. The script's one-word output decides trust. manualText turns each outcome kind into the
 * text shown after a check.
 */
#include "update/update_check.h"

#include <QDateTime>
#include <algorithm>
#include <stdexcept>

#include "platform/app_version.h"
#include "platform/cancelled.h"
#include "platform/json_decode.h"

namespace orvek {

namespace {

// Why a version call did not give a reply object; never shown.
class VersionCheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Three factories, for a rejected reply, a timeout and no connection. check() catches all of them
// and reports a failed check, so their messages are never shown.
ServiceFailures versionCheckFailures() {
    return {
        [](const HttpResponse&) {
            return std::make_exception_ptr(VersionCheckFailure("version check rejected"));
        },
        [] { return std::make_exception_ptr(VersionCheckFailure("version check timed out")); },
        [] { return std::make_exception_ptr(VersionCheckFailure("version check unreachable")); },
    };
}

}  // namespace

// The script reads base64-encoded JSON from $orvekInputText. It verifies payload_base64 against
// signature_base64 with the given RSA public key and SHA-256, and writes only 'valid' or
// 'invalid'. The finally blocks dispose of both crypto objects even when an import or decode
// throws.
const QString& signatureCheckScript() {
    static const QString script = QStringLiteral(
        "$encoded = $orvekInputText.Trim()\n"
        "$json = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($encoded))\n"
        "$values = $json | ConvertFrom-Json\n"
        "$parameters = New-Object Security.Cryptography.CspParameters\n"
        "$parameters.ProviderType = 24\n"
        "$rsa = New-Object Security.Cryptography.RSACryptoServiceProvider($parameters)\n"
        "try {\n"
        "  $rsa.PersistKeyInCsp = $false\n"
        "  $rsa.FromXmlString([string]$values.public_key_xml)\n"
        "  $sha256 = New-Object Security.Cryptography.SHA256CryptoServiceProvider\n"
        "  try {\n"
        "    $valid = $rsa.VerifyData(\n"
        "      [Convert]::FromBase64String([string]$values.payload_base64),\n"
        "      $sha256,\n"
        "      [Convert]::FromBase64String([string]$values.signature_base64)\n"
        "    )\n"
        "  }\n"
        "  finally {\n"
        "    $sha256.Dispose()\n"
        "  }\n"
        "}\n"
        "finally {\n"
        "  $rsa.Dispose()\n"
        "}\n"
        "if ($valid) { [Console]::Out.Write('valid') }\n"
        "else { [Console]::Out.Write('invalid') }");
    // Built once on first use and shared by every later verification.
    return script;
}

QString UpdateCheckOutcome::manualText() const {
    switch (kind) {
        case Kind::upToDate:
            return QStringLiteral("Установлена актуальная версия %1 (%2).")
                .arg(QString::fromLatin1(kAppVersion))
                .arg(kAppBuild);
        case Kind::requiredUpdate:
            return {};
        // Each verification result has its own text. A trusted result here gets the same text as a
        // bad manifest.
        case Kind::untrusted:
            switch (verification) {
                case UpdateManifestVerification::invalidManifest:
                case UpdateManifestVerification::trusted:
                    return QStringLiteral(
                        "Сервер вернул некорректные данные обновления. Обновление остановлено.");
                case UpdateManifestVerification::invalidSignature:
                    return QStringLiteral(
                        "Сервер сообщил о новой версии, но проверка цифровой подписи не "
                        "пройдена.");
                case UpdateManifestVerification::verifierUnavailable:
                    return QStringLiteral(
                        "Не удалось запустить локальную проверку подписи обновления. "
                        "Перезапустите ORVEK Service и повторите.");
            }
            // Leaves the switch and falls through to the general failure text below, as the failed
            // kind does.
            break;
        case Kind::notYetAllowed:
            return QStringLiteral(
                "Новая версия найдена, но сервер ещё не разрешил её автоматическую установку.");
        case Kind::failed:
            break;
    }
    return QStringLiteral("Не удалось проверить обновление. Проверьте интернет и повторите.");
}

UpdateCheck::UpdateCheck(ServiceBackend& backend, PowerShellRunner& powerShell,
                         QString releasePublicKeyXml)
    : backend_(backend),
      powerShell_(powerShell),
      releasePublicKeyXml_(std::move(releasePublicKeyXml)) {
}

QCoro::Task<UpdateCheckOutcome> UpdateCheck::check() {
    using Kind = UpdateCheckOutcome::Kind;
    nlohmann::json reply;
    try {
        // Named, not temporaries: GCC 12 destroys a braced temporary of a
        // co_await expression twice.
        ServiceCall call;
        call.query = {QString::number(kAppBuild),
                      QString::number(QDateTime::currentMSecsSinceEpoch())};
        ServiceFailures failures = versionCheckFailures();
        reply = co_await backend_.callJson(backend_.endpoints().versionCheck, std::move(call),
                                           std::move(failures));
    } catch (const Cancelled&) {
        // Cancellation is passed on to the caller instead of being reported as a failed check.
        throw;
    } catch (...) {
        // Any other error from the call, including the three version-check failures, becomes a
        // failed check.
        co_return UpdateCheckOutcome{.kind = Kind::failed};
    }
    if (!reply.is_object()) {
        co_return UpdateCheckOutcome{.kind = Kind::failed};
    }
    const qint64 build = releaseBuild(reply);
    // Example: with the app at build 120, a reply with build 120 or less means up to date.
    if (build <= kAppBuild) {
        co_return UpdateCheckOutcome{.kind = Kind::upToDate};
    }
    const auto automaticMember = reply.find("automatic_update");
    // A missing member counts as not automatic.
    const bool automatic = automaticMember != reply.end() && *automaticMember == true;
    // Read before the reply is moved into verify, which leaves it unusable here.
    const QString version = jsonMemberTextForm(reply, "version").trimmed();
    const UpdateManifestVerification verification = co_await verify(std::move(reply));
    // Trust is checked before the automatic flag, so an untrusted manifest is reported even for a
    // release that is not yet allowed.
    if (verification != UpdateManifestVerification::trusted) {
        co_return UpdateCheckOutcome{.kind = Kind::untrusted, .verification = verification};
    }
    if (!automatic) {
        co_return UpdateCheckOutcome{.kind = Kind::notYetAllowed};
    }
    co_return UpdateCheckOutcome{.kind = Kind::requiredUpdate,
                                 .requiredUpdate = RequiredWindowsUpdate{version, build}};
}

QCoro::Task<UpdateManifestVerification> UpdateCheck::verify(nlohmann::json reply) {
    const std::optional<UpdateManifest> manifest =
        readUpdateManifest(reply, backend_.installerAddress().toString());
    if (!manifest) {
        co_return UpdateManifestVerification::invalidManifest;
    }
    // A malformed signature is rejected without starting PowerShell.
    if (!isStandardBase64(manifest->signature)) {
        co_return UpdateManifestVerification::invalidSignature;
    }
    const std::optional<QString> output = co_await powerShell_.runPowerShellWithInput(
        signatureCheckScript(), verificationInput(*manifest, releasePublicKeyXml_));
    // An empty optional, meaning the script could not run, and any unexpected output both end as
    // verifierUnavailable.
    if (output == QStringLiteral("valid")) {
        co_return UpdateManifestVerification::trusted;
    }
    if (output == QStringLiteral("invalid")) {
        co_return UpdateManifestVerification::invalidSignature;
    }
    co_return UpdateManifestVerification::verifierUnavailable;
}

}  // namespace orvek
