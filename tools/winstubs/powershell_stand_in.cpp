#include "powershell_stand_in.h"

#include <QStringDecoder>

#include "bad_invocation.h"
#include "plain_script.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

constexpr int kNoInputLine = 64;
constexpr int kBadInput = 65;
constexpr int kScriptFailed = 70;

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

const QStringList kSwitches{"-NoLogo",          "-NoProfile", "-NonInteractive",
                            "-ExecutionPolicy", "Bypass",     "-Command"};

// The caller's script inside the wrapper; nullopt for any other invocation.
std::optional<QString> wrappedScript(const QStringList& arguments) {
    if (arguments.size() != kSwitches.size() + 1 ||
        arguments.first(kSwitches.size()) != kSwitches) {
        return std::nullopt;
    }
    const QString& command = arguments.last();
    if (command.size() < kWrapperHead.size() + kWrapperTail.size() ||
        !command.startsWith(kWrapperHead) || !command.endsWith(kWrapperTail)) {
        return std::nullopt;
    }
    return command.mid(kWrapperHead.size(),
                       command.size() - kWrapperHead.size() - kWrapperTail.size());
}

// [Convert]::FromBase64String skips white space and wants whole groups of
// four; the decoded bytes must then be strict UTF-8, a leading BOM included.
std::optional<QString> decodeInputLine(QByteArray line) {
    line.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (line.size() % 4 != 0) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        line, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(*decoded);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

int runPowerShell(const QStringList& arguments) {
    const std::optional<QString> script = wrappedScript(arguments);
    if (!script) {
        writeStderr("powershell.exe stand-in: not the client's wrapper invocation\n");
        return kBadInvocation;
    }
    const std::optional<QByteArray> line = readStdinLine();
    if (!line) {
        return kNoInputLine;
    }
    const std::optional<QString> input = decodeInputLine(*line);
    if (!input) {
        return kBadInput;
    }
    const std::optional<PlainScript> plain = PlainScript::parse(*script);
    if (!plain) {
        writeStderr("powershell.exe stand-in: unknown script\n");
        return kScriptFailed;
    }
    return plain->run(*input) ? 0 : kScriptFailed;
}

}  // namespace orvek::winstubs
