/*
 * Holds three fixed PowerShell scripts and runs each through the PowerShellRunner, passing the
 * token or paths as the input text the scripts read from $orvekInputText. Protect and unprotect
 * wrap DPAPI with CurrentUser scope and no extra entropy, and they return the runner's output
 * unchanged. Replace moves a staging file onto the identity path: it uses File.Replace with a
 * throwaway backup when the destination exists and File.Move when it does not. Success is reported
 * as the literal output "ok".
 */
#include "identity/identity_scripts.h"

#include <nlohmann/json.hpp>

namespace orvek {

IdentityScripts::IdentityScripts(PowerShellRunner& runner) : runner_(runner) {
}

// A function-local static is built once, on first use, so the returned reference stays valid for
// the whole run.
const QString& IdentityScripts::protectScript() {
    // Console.Out.Write adds no newline, so the output is exactly the base64 text.
    static const QString script = QStringLiteral(
        "Add-Type -AssemblyName System.Security\n"
        "$value = $orvekInputText\n"
        "$bytes = [Text.Encoding]::UTF8.GetBytes($value)\n"
        "$protected = [Security.Cryptography.ProtectedData]::Protect(\n"
        "  $bytes,\n"
        "  $null,\n"
        "  [Security.Cryptography.DataProtectionScope]::CurrentUser\n"
        ")\n"
        "[Console]::Out.Write([Convert]::ToBase64String($protected))");
    return script;
}

const QString& IdentityScripts::unprotectScript() {
    static const QString script = QStringLiteral(
        "Add-Type -AssemblyName System.Security\n"
        "$value = $orvekInputText\n"
        "$protected = [Convert]::FromBase64String($value)\n"
        "$bytes = [Security.Cryptography.ProtectedData]::Unprotect(\n"
        "  $protected,\n"
        "  $null,\n"
        "  [Security.Cryptography.DataProtectionScope]::CurrentUser\n"
        ")\n"
        "[Console]::Out.Write([Text.Encoding]::UTF8.GetString($bytes))");
    return script;
}

const QString& IdentityScripts::replaceScript() {
    // The backup name carries the process id and a fresh GUID, so two runs never pick the same
    // name. The finally block deletes the backup whether Replace succeeded or not, and it ignores
    // a failed delete.
    static const QString script = QStringLiteral(
        "$encodedPayload = $orvekInputText.Trim()\n"
        "$payloadJson = [Text.Encoding]::UTF8.GetString(\n"
        "  [Convert]::FromBase64String($encodedPayload)\n"
        ")\n"
        "$payload = $payloadJson | ConvertFrom-Json\n"
        "$source = [IO.Path]::GetFullPath([string]$payload.source)\n"
        "$destination = [IO.Path]::GetFullPath([string]$payload.destination)\n"
        "if (-not [IO.File]::Exists($source)) { throw 'Identity staging file is missing.' }\n"
        "if ([IO.File]::Exists($destination)) {\n"
        "  $backup = \"$destination.backup-$PID-$([Guid]::NewGuid().ToString('N'))\"\n"
        "  try {\n"
        "    [IO.File]::Replace($source, $destination, $backup, $true)\n"
        "  }\n"
        "  finally {\n"
        "    try { if ([IO.File]::Exists($backup)) { [IO.File]::Delete($backup) } } catch { }\n"
        "  }\n"
        "}\n"
        "else {\n"
        "  [IO.File]::Move($source, $destination)\n"
        "}\n"
        "[Console]::Out.Write('ok')");
    return script;
}

QCoro::Task<std::optional<QString>> IdentityScripts::protectClientToken(QString clientToken) {
    // The runner's optional passes through as it is; an empty result means the runner reported
    // failure.
    co_return co_await runner_.runPowerShellWithInput(protectScript(), clientToken);
}

QCoro::Task<std::optional<QString>> IdentityScripts::unprotectClientToken(QString protectedToken) {
    co_return co_await runner_.runPowerShellWithInput(unprotectScript(), protectedToken);
}

QCoro::Task<bool> IdentityScripts::replaceIdentityAtomically(QString staging, QString destination) {
    const nlohmann::ordered_json payload = {
        {"source", staging.toStdString()},
        {"destination", destination.toStdString()},
    };
    // The runner adds a base64 layer of its own; the script decodes both.
    const QString input = QString::fromLatin1(QByteArray::fromStdString(payload.dump()).toBase64());
    const std::optional<QString> answer =
        co_await runner_.runPowerShellWithInput(replaceScript(), input);
    // Comparing the optional with "ok" is false when there is no answer, and false for any other
    // text, including "ok" with a newline.
    co_return answer == QStringLiteral("ok");
}

}  // namespace orvek
