/*
 * Performs the identity's PowerShell scripts by recognising their exact text. runIdentityScript
 * looks the script up in a static map from text to a behaviour name and a worker. The behaviour
 * file powershell.exe.<name> may end the call first; otherwise the worker runs. Workers print what
 * the script would print and return 0. Where the script would throw, they print a .NET-style
 * message through thrown and return kScriptFailed. replace decodes base64 and then JSON, resolves
 * both paths against the current directory, and either swaps the destination through
 * replaceKeepingBackup or creates it with moveWithoutReplacing.
 */
#include "identity_script_stand_ins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <map>
#include <nlohmann/json.hpp>

#include "behaviour_override.h"
#include "dotnet_base64.h"
#include "file_swap.h"
#include "powershell_exit_codes.h"
#include "stand_in_dpapi.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

// Kept apart from the client's copies on purpose: a script that drifts is
// not recognised.
const QString kProtect = QStringLiteral(
    "Add-Type -AssemblyName System.Security\n"
    "$value = $orvekInputText\n"
    "$bytes = [Text.Encoding]::UTF8.GetBytes($value)\n"
    "$protected = [Security.Cryptography.ProtectedData]::Protect(\n"
    "  $bytes,\n"
    "  $null,\n"
    "  [Security.Cryptography.DataProtectionScope]::CurrentUser\n"
    ")\n"
    "[Console]::Out.Write([Convert]::ToBase64String($protected))");

const QString kUnprotect = QStringLiteral(
    "Add-Type -AssemblyName System.Security\n"
    "$value = $orvekInputText\n"
    "$protected = [Convert]::FromBase64String($value)\n"
    "$bytes = [Security.Cryptography.ProtectedData]::Unprotect(\n"
    "  $protected,\n"
    "  $null,\n"
    "  [Security.Cryptography.DataProtectionScope]::CurrentUser\n"
    ")\n"
    "[Console]::Out.Write([Text.Encoding]::UTF8.GetString($bytes))");

// The text must match to the character, newlines included, because lookup compares whole QStrings.
const QString kReplace = QStringLiteral(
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

// Stands for an uncaught PowerShell exception: the message goes to standard error and the script's
// failure code is returned.
int thrown(const QByteArray& message) {
    writeStderr(message + '\n');
    return kScriptFailed;
}

// With no tree there are no keys, so protect and unprotect fail with their .NET messages.
std::optional<StandInDpapi> dpapi(const std::optional<StandInTree>& tree) {
    return tree ? StandInDpapi::forCurrentUser(*tree) : std::nullopt;
}

// The blob is written as base64 with no trailing newline, matching Console.Out.Write.
int protect(const QString& input, const std::optional<StandInTree>& tree) {
    const std::optional<StandInDpapi> keys = dpapi(tree);
    const std::optional<QByteArray> blob = keys ? keys->protect(input.toUtf8()) : std::nullopt;
    if (!blob) {
        return thrown("The data could not be protected.");
    }
    writeStdout(blob->toBase64());
    return 0;
}

// Base64 is checked before any keys are needed, so a malformed string reports the base64 error
// even without a tree.
int unprotect(const QString& input, const std::optional<StandInTree>& tree) {
    const std::optional<QByteArray> blob = fromBase64String(input.toUtf8());
    if (!blob) {
        return thrown("The input is not a valid Base-64 string.");
    }
    const std::optional<StandInDpapi> keys = dpapi(tree);
    const std::optional<QByteArray> data = keys ? keys->unprotect(*blob) : std::nullopt;
    if (!data) {
        return thrown("Key not valid for use in specified state.");
    }
    // UTF8.GetString replaces bad bytes instead of failing.
    writeStdout(QString::fromUtf8(*data).toUtf8());
    return 0;
}

// [string]$payload.<name>: a missing member or null is the empty text.
QString memberText(const nlohmann::json& payload, const char* name) {
    // Values that are not strings are turned into their JSON text: a number 5 becomes "5".
    if (!payload.is_object() || !payload.contains(name) || payload[name].is_null()) {
        return {};
    }
    const nlohmann::json& value = payload[name];
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// [IO.Path]::GetFullPath, on this system's paths: nullopt where it throws.
std::optional<QString> fullPath(QString path) {
    // Blank or whitespace-only text gives nullopt, so a missing member fails as an illegal path.
    if (path.trimmed().isEmpty()) {
        return std::nullopt;
    }
    // Relative paths resolve against the current directory. With /tmp/w as current directory,
    // a\..\b.json becomes /tmp/w/a/../b.json and then /tmp/w/b.json.
    path.replace(u'\\', u'/');
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool fileExists(const QString& path) {
    return QFileInfo(path).isFile();
}

int replace(const QString& input, const std::optional<StandInTree>& /*tree*/) {
    // Trimmed first, as the script trims $orvekInputText before decoding.
    const std::optional<QByteArray> payloadBytes = fromBase64String(input.trimmed().toUtf8());
    if (!payloadBytes) {
        return thrown("The input is not a valid Base-64 string.");
    }
    // Parsed without exceptions. Valid JSON that is not an object, such as [1], passes this step,
    // but both members then read as empty and fail in fullPath.
    const nlohmann::json payload =
        nlohmann::json::parse(QString::fromUtf8(*payloadBytes).toStdString(), nullptr, false);
    if (payload.is_discarded()) {
        return thrown("Invalid JSON primitive.");
    }
    const std::optional<QString> source = fullPath(memberText(payload, "source"));
    const std::optional<QString> destination = fullPath(memberText(payload, "destination"));
    if (!source || !destination) {
        return thrown("The path is not of a legal form.");
    }
    if (!fileExists(*source)) {
        return thrown("Identity staging file is missing.");
    }
    // The backup name is the destination, then .backup-, the process id, a dash and 32 hex digits
    // (Id128 adds neither braces nor dashes).
    if (fileExists(*destination)) {
        const QString backup = *destination + QStringLiteral(".backup-") +
                               QString::number(QCoreApplication::applicationPid()) + u'-' +
                               QUuid::createUuid().toString(QUuid::Id128);
        const bool replaced = replaceKeepingBackup(*source, *destination, backup);
        // The backup is removed whether or not the replace succeeded, as in the script's finally
        // block.
        QFile::remove(backup);
        if (!replaced) {
            return thrown("Unable to replace the identity document.");
        }
    } else if (!moveWithoutReplacing(*source, *destination)) {
        return thrown("Cannot create a file when that file already exists.");
    }
    writeStdout("ok");
    return 0;
}

}  // namespace

std::optional<int> runIdentityScript(const QString& script, const QString& input,
                                     const std::optional<StandInTree>& tree) {
    using Work = int (*)(const QString& input, const std::optional<StandInTree>& tree);
    // Built once, on the first call, and keyed on the full script text.
    static const std::map<QString, std::pair<QString, Work>> scripts{
        {kProtect, {QStringLiteral("protect"), &protect}},
        {kUnprotect, {QStringLiteral("unprotect"), &unprotect}},
        {kReplace, {QStringLiteral("replace"), &replace}},
    };
    const auto known = scripts.find(script);
    if (known == scripts.end()) {
        return std::nullopt;
    }
    const auto& [name, work] = known->second;
    // The behaviour name is the program name plus the script's short name, for example
    // powershell.exe.replace.
    if (const std::optional<int> exitCode =
            applyBehaviour(tree, QStringLiteral("powershell.exe.") + name)) {
        return exitCode;
    }
    return work(input, tree);
}

}  // namespace orvek::winstubs
