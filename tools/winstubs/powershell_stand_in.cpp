/*
 * Acts as powershell.exe by recognising invocations in a fixed order. Invocations with their own
 * argument shapes are tried first: desktop information, session number, computer description,
 * update launcher and RustDesk repair. Anything else must be the client's input wrapper exactly,
 * and its inner script is cut out. The base64 line on standard input is then decoded, and the
 * script is offered to the identity scripts, then the signature check, then the plain-script
 * interpreter; an earlier handler always takes precedence.
 */
#include "powershell_stand_in.h"

#include <QStringDecoder>

#include "bad_invocation.h"
#include "computer_info_stand_in.h"
#include "desktop_info_stand_in.h"
#include "dotnet_base64.h"
#include "identity_script_stand_ins.h"
#include "plain_script.h"
#include "powershell_exit_codes.h"
#include "rustdesk_repair_stand_in.h"
#include "session_query.h"
#include "signature_check_stand_in.h"
#include "standard_streams.h"
#include "update_launcher_stand_in.h"

namespace orvek::winstubs {

namespace {

// Kept apart from the client's copy on purpose: the stand-in checks the
// client's wrapper instead of trusting it.
const QString kWrapperHead = QStringLiteral(
    "$ErrorActionPreference = 'Stop'\n"
    "$ProgressPreference = 'SilentlyContinue'\n"
    "$orvekUtf8 = [Text.UTF8Encoding]::new($false, $true)\n"
    "[Console]::OutputEncoding = $orvekUtf8\n"
    "$orvekInputLine = [Console]::In.ReadLine()\n"
    "if ($null -eq $orvekInputLine) { exit 64 }\n"
    "try {\n"
    "  $orvekInputText = $orvekUtf8.GetString(\n"
    "    [Convert]::FromBase64String($orvekInputLine)\n"
    "  )\n"
    "}\n"
    "catch {\n"
    "  exit 65\n"
    "}\n"
    "try {\n"
    "  & {\n");

// Must match the end of the command exactly, so the caller's script has to stop where this text
// begins.
const QString kWrapperTail = QStringLiteral(
    "\n"  // the line feed that ends the caller's script
    "  }\n"
    "}\n"
    "catch {\n"
    "  exit 70\n"
    "}\n"
    "finally {\n"
    "  $orvekInputText = $null\n"
    "  $orvekInputLine = $null\n"
    "}\n");

// There are six switch items, so a wrapper invocation has seven arguments: these in this order,
// then the command text.
const QStringList kSwitches{"-NoLogo",          "-NoProfile", "-NonInteractive",
                            "-ExecutionPolicy", "Bypass",     "-Command"};

// The caller's script inside the wrapper; nullopt for any other invocation.
std::optional<QString> wrappedScript(const QStringList& arguments) {
    if (arguments.size() != kSwitches.size() + 1 ||
        arguments.first(kSwitches.size()) != kSwitches) {
        return std::nullopt;
    }
    const QString& command = arguments.last();
    // The length check keeps head and tail from overlapping, so the extracted length is never
    // negative; a command that is exactly head plus tail yields an empty script.
    if (command.size() < kWrapperHead.size() + kWrapperTail.size() ||
        !command.startsWith(kWrapperHead) || !command.endsWith(kWrapperTail)) {
        return std::nullopt;
    }
    return command.mid(kWrapperHead.size(),
                       command.size() - kWrapperHead.size() - kWrapperTail.size());
}

// The base64 line's bytes must be strict UTF-8, a leading BOM included.
std::optional<QString> decodeInputLine(const QByteArray& line) {
    const std::optional<QByteArray> decoded = fromBase64String(line);
    if (!decoded) {
        return std::nullopt;
    }
    // Stateless decodes this buffer on its own. ConvertInitialBom keeps a leading byte order mark
    // as a character in the text instead of dropping it.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(*decoded);
    // Any invalid UTF-8 sequence sets the error, so malformed bytes lead to kBadInput instead of
    // replacement characters.
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

int runPowerShell(const QStringList& arguments, const std::optional<StandInTree>& tree) {
    if (const std::optional<int> exitCode = runDesktopInfoScript(arguments, tree)) {
        return *exitCode;
    }
    if (isSessionQuery(arguments)) {
        return runSessionQuery(tree);
    }
    if (isComputerInfoQuery(arguments)) {
        return runComputerInfo(tree);
    }
    if (const std::optional<int> exitCode = runUpdateLauncher(arguments, tree)) {
        return *exitCode;
    }
    if (isRustDeskRepairRun(arguments)) {
        return runRustDeskRepair(arguments, tree);
    }
    const std::optional<QString> script = wrappedScript(arguments);
    if (!script) {
        writeStderr("powershell.exe stand-in: not the client's wrapper invocation\n");
        return kBadInvocation;
    }
    // The line is read only once the invocation is known to be the wrapper. If input ends before a
    // line, the result is 64, which mirrors the wrapper's exit 64.
    const std::optional<QByteArray> line = readStdinLine();
    if (!line) {
        return kNoInputLine;
    }
    const std::optional<QString> input = decodeInputLine(*line);
    if (!input) {
        return kBadInput;
    }
    if (const std::optional<int> exitCode = runIdentityScript(*script, *input, tree)) {
        return *exitCode;
    }
    if (const std::optional<int> exitCode = runSignatureCheckScript(*script, *input, tree)) {
        return *exitCode;
    }
    // A script that no handler accepts still fails with 70, the same as a script that threw.
    const std::optional<PlainScript> plain = PlainScript::parse(*script);
    if (!plain) {
        writeStderr("powershell.exe stand-in: unknown script\n");
        return kScriptFailed;
    }
    return plain->run(*input) ? 0 : kScriptFailed;
}

}  // namespace orvek::winstubs
