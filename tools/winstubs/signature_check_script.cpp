// The signature check's script text and behaviour file, apart from the
// check itself, which only the Linux build has.

#include "signature_check_stand_in.h"

#include "behaviour_override.h"

namespace orvek::winstubs {

namespace {

// Kept apart from the client's copy on purpose: a script that drifts is not
// recognised.
const QString kSignatureCheck = QStringLiteral(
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

}  // namespace

bool isSignatureCheckScript(const QString& script) {
    return script == kSignatureCheck;
}

std::optional<int> runSignatureCheckScript(const QString& script, const QString& input,
                                           const std::optional<StandInTree>& tree) {
    if (!isSignatureCheckScript(script)) {
        return std::nullopt;
    }
    if (const std::optional<int> exitCode =
            applyBehaviour(tree, QStringLiteral("powershell.exe.signature"))) {
        return exitCode;
    }
    return checkSignature(input);
}

}  // namespace orvek::winstubs
