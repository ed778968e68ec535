/*
 * Emulates the update launcher script that the client passes to powershell.exe. runUpdateLauncher
 * recognises the call only by the exact switch list followed by the exact script text, lets a
 * behaviour override answer first, then reads one standard-input line and decodes it the way the
 * script does (Base64, UTF-8, JSON). memberText and memberInt reproduce PowerShell's [string] and
 * [int] casts on the parsed object, and refusal replays the script's checks in the script's order,
 * returning the word the script would throw. A refusal prints the catch block's answer built by
 * untrustedAnswer. Otherwise the fields go into an UpdateHelperCall for runUpdateHelper, whose
 * exit code becomes the launcher's.
 */
#include "update_launcher_stand_in.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <nlohmann/json.hpp>

#include "behaviour_override.h"
#include "dotnet_base64.h"
#include "powershell_exit_codes.h"
#include "standard_streams.h"
#include "update_helper_stand_in.h"

namespace orvek::winstubs {

namespace {

using Json = nlohmann::json;

// Kept apart from the client's copy on purpose: a script that drifts is not
// recognised.
const QString kLauncher = QStringLiteral(
    "$ErrorActionPreference='Stop'\n"
    "$ProgressPreference='SilentlyContinue'\n"
    "$env:PSModulePath=Join-Path $PSHOME 'Modules'\n"
    "[Console]::OutputEncoding=[Text.UTF8Encoding]::new($false)\n"
    "$v=$null\n"
    "try {\n"
    "  $line=[Console]::In.ReadLine()\n"
    "  if ($null -eq $line -or $line.Length -gt 32768) { throw 'input' }\n"
    "  $v=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($line))|ConvertFrom-Json\n"
    "  if ($v.action -notin @('Start','Status') -or $v.product -notin @('Service','Operator') -or\n"
    "      $v.request_id -notmatch '^[a-fA-F0-9]{32}$' -or $v.sha256 -notmatch '^[a-fA-F0-9]{64}$' "
    "-or\n"
    "      [int]$v.expected_build -lt 1) { throw 'input' }\n"
    "  $root=Join-Path ([Environment]::GetFolderPath('ProgramFiles')) ('ORVEK '+$v.product)\n"
    "  $expectedExe=Join-Path $root ('ORVEK_'+$v.product+'.exe')\n"
    "  if (-not "
    "[String]::Equals([IO.Path]::GetFullPath($v.executable),$expectedExe,[StringComparison]::"
    "OrdinalIgnoreCase)) { throw 'path' }\n"
    "  $helper=Join-Path $root 'updater\\OrvekUpdateControl.ps1'\n"
    "  "
    "$trusted=@('S-1-5-18','S-1-5-32-544','S-1-5-80-956008885-3418522649-1831038044-1853292631-"
    "2271478464')\n"
    "  $item=Get-Item -LiteralPath $helper -Force\n"
    "  while ($null -ne $item) {\n"
    "    if (($item.Attributes -band [IO.FileAttributes]::ReparsePoint) -ne 0) { throw 'reparse' "
    "}\n"
    "    $acl=Get-Acl -LiteralPath $item.FullName\n"
    "    if ($acl.GetOwner([Security.Principal.SecurityIdentifier]).Value -notin $trusted) { throw "
    "'owner' }\n"
    "    $volumeRoot=$item.FullName.TrimEnd('\\') -eq "
    "[IO.Path]::GetPathRoot($helper).TrimEnd('\\')\n"
    "    # Users may create unrelated folders on C:\\. That does not permit replacing\n"
    "    # the existing protected Program Files child; DeleteChild/ACL writes do.\n"
    "    $writeMask=if($volumeRoot) {852304} else {852310}\n"
    "    foreach($rule in "
    "$acl.GetAccessRules($true,$true,[Security.Principal.SecurityIdentifier])) {\n"
    "      if ($rule.AccessControlType -eq [Security.AccessControl.AccessControlType]::Allow -and\n"
    "          $rule.IdentityReference.Value -notin $trusted -and\n"
    "          ($rule.FileSystemRights -band $writeMask) -ne 0 -and\n"
    "          ($rule.PropagationFlags -band "
    "[Security.AccessControl.PropagationFlags]::InheritOnly) -eq 0) { throw 'writable' }\n"
    "    }\n"
    "    if ($item.FullName.TrimEnd('\\') -eq [IO.Path]::GetPathRoot($helper).TrimEnd('\\')) { "
    "break }\n"
    "    $item=if ($item.PSIsContainer) { $item.Parent } else { $item.Directory }\n"
    "  }\n"
    "  if ((Get-FileHash -LiteralPath $helper -Algorithm SHA256).Hash -ne $v.sha256) { throw "
    "'hash' }\n"
    "  "
    "$params=@{Action=[string]$v.action;Product=[string]$v.product;ExpectedBuild=[int]$v.expected_"
    "build;RequestId=[string]$v.request_id}\n"
    "  if($v.action -eq 'Status') { $params.RunId=[string]$v.run_id; "
    "$params.RequestedUtc=[string]$v.requested_utc }\n"
    "  & $helper @params\n"
    "} catch {\n"
    "  if($null -eq $v) { exit 70 }\n"
    "  "
    "@{protocol=1;request_id=[string]$v.request_id;expected_build=[int]$v.expected_build;control_"
    "state='failed';status=$null;can_retry=$false;error_code='helper_untrusted';run_id='';"
    "requested_utc=[string]$v.requested_utc}|ConvertTo-Json -Compress\n"
    "}\n");

// The exact argument list before the script text, compared in order and case-sensitively; any
// extra, missing or reordered switch makes runUpdateLauncher decline the call.
const QStringList kSwitches{"-NoLogo", "-NoProfile",   "-NonInteractive", "-ExecutionPolicy",
                            "Bypass",  "-WindowStyle", "Hidden",          "-Command"};

// Same limit as the script's $line.Length check: a line of exactly 32768 passes, 32769 fails.
constexpr int kMaxLineLength = 32768;
// A terminating error outside any try: PowerShell -Command exits with 1.
constexpr int kUncaughtError = 1;

// [string]$v.<name>: missing or null is the empty text.
QString memberText(const Json& v, const char* name) {
    // Non-object input, a missing key and null all give the empty text, so callers need not test
    // presence first.
    if (!v.is_object() || !v.contains(name) || v[name].is_null()) {
        return {};
    }
    const Json& value = v[name];
    // Booleans take the capitalised forms PowerShell prints; other non-string values fall back to
    // their compact JSON text, e.g. the number 7 becomes "7".
    if (value.is_boolean()) {
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// [int]$v.<name>: null is 0; numbers round half to even; numeric text is
// parsed; anything else, or a value outside Int32, throws.
std::optional<int> memberInt(const Json& v, const char* name) {
    // A missing member counts as null and gives 0 rather than failing; refusal then rejects 0 as
    // below 1.
    if (!v.is_object() || !v.contains(name) || v[name].is_null()) {
        return 0;
    }
    const Json& value = v[name];
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        // Surrounding whitespace is trimmed before parsing, so " 12 " gives 12; text that is not a
        // number makes the cast fail.
        number = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else if (value.is_boolean()) {
        number = value.get<bool>() ? 1 : 0;
    } else {
        // Arrays and objects cannot be cast.
        return std::nullopt;
    }
    // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives
    // 4.
    const double rounded = std::nearbyint(number);
    // The range test runs on the rounded value, so 2147483647.4 passes while 2147483647.5 rounds
    // to 2147483648 and fails; infinities fail too.
    if (!std::isfinite(rounded) || rounded < INT32_MIN || rounded > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

// -in and -match compare ignoring case.
bool isOneOf(const QString& value, const QStringList& allowed) {
    return allowed.contains(value, Qt::CaseInsensitive);
}

// The patterns passed in are lower case only; the case-insensitive option is what also admits the
// upper-case hex digits that the script's [a-fA-F0-9] allows.
bool matchesIgnoringCase(const QString& value, const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption)
        .match(value)
        .hasMatch();
}

// [IO.Path]::GetFullPath in the stand-in tree's form: slashes, no . or ..
QString fullPath(QString path) {
    // Backslashes become slashes first so Windows-style input and tree paths compare as strings;
    // relative paths resolve against the current directory. E.g. ".../ORVEK Service\..\ORVEK
    // Service\ORVEK_Service.exe" cleans to ".../ORVEK Service/ORVEK_Service.exe".
    path.replace(u'\\', u'/');
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Builds the same fields as the script's catch block: request_id and requested_utc are echoed even
// when they failed validation, and expected_build is the cast value, 0 if the cast fails.
QString untrustedAnswer(const Json& v) {
    const std::optional<int> build = memberInt(v, "expected_build");
    Json answer{{"protocol", 1},
                {"request_id", memberText(v, "request_id").toStdString()},
                {"expected_build", build.value_or(0)},
                {"control_state", "failed"},
                {"status", nullptr},
                {"can_retry", false},
                {"error_code", "helper_untrusted"},
                {"run_id", ""},
                {"requested_utc", memberText(v, "requested_utc").toStdString()}};
    // Compact output, like ConvertTo-Json -Compress.
    return QString::fromStdString(answer.dump());
}

// Why the launcher throws before it runs the helper; empty when it does not.
QString refusal(const Json& v, const std::optional<StandInTree>& tree, QString& helper) {
    const QString product = memberText(v, "product");
    const std::optional<int> build = memberInt(v, "expected_build");
    // Mirrors the script's single input condition; a build of 0, a negative one, or one whose cast
    // fails all give "input".
    if (!isOneOf(memberText(v, "action"), {"Start", "Status"}) ||
        !isOneOf(product, {"Service", "Operator"}) ||
        !matchesIgnoringCase(memberText(v, "request_id"), QStringLiteral("^[a-f0-9]{32}$")) ||
        !matchesIgnoringCase(memberText(v, "sha256"), QStringLiteral("^[a-f0-9]{64}$")) || !build ||
        *build < 1) {
        return QStringLiteral("input");
    }
    // Without ProgramFiles no expected path can be formed, so this counts as the script's "path"
    // failure.
    const QString programFiles = qEnvironmentVariable("ProgramFiles");
    if (programFiles.isEmpty()) {
        return QStringLiteral("path");
    }
    // The product keeps the caller's casing; the executable comparison below ignores case, and
    // helper is built with the same casing.
    const QString root = fullPath(programFiles) + QStringLiteral("/ORVEK ") + product;
    const QString expectedExe = root + QStringLiteral("/ORVEK_") + product + QStringLiteral(".exe");
    if (fullPath(memberText(v, "executable")).compare(expectedExe, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("path");
    }
    helper = root + QStringLiteral("/updater/OrvekUpdateControl.ps1");
    // A helper that is absent or is a directory gives "missing", where the script's Get-Item would
    // throw.
    if (!QFileInfo(helper).isFile()) {
        return QStringLiteral("missing");
    }
    // Up from the helper to the tree's root, which stands for the volume's.
    const QString top = tree ? QDir(tree->root()).absolutePath() : QStringLiteral("/");
    // For a tree at /t and helper /t/PF/ORVEK Service/updater/x.ps1 this checks x.ps1, updater,
    // ORVEK Service, PF and /t, then stops at top.
    for (QString item = helper; item.startsWith(top);) {
        if (QFileInfo(item).isSymLink()) {
            return QStringLiteral("reparse");
        }
        if (item == top) {
            break;
        }
        // absolutePath gives the parent directory, so each pass climbs one level.
        item = QFileInfo(item).absolutePath();
    }
    // Owners and access rules cannot be read here, so the control file's trimmed text, whatever it
    // holds, is returned as the reason; an absent or blank file lets the hash check run.
    if (tree) {
        const QString acl =
            QString::fromUtf8(
                tree->readControlFile(QStringLiteral("update-helper-acl")).value_or(QByteArray()))
                .trimmed();
        if (!acl.isEmpty()) {
            return acl;
        }
    }
    QFile file(helper);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("missing");
    }
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    // toHex yields lower case; comparing without case also accepts upper-case hex in the input.
    if (QString::fromLatin1(digest.toHex()).compare(memberText(v, "sha256"), Qt::CaseInsensitive) !=
        0) {
        return QStringLiteral("hash");
    }
    return {};
}

}  // namespace

std::optional<int> runUpdateLauncher(const QStringList& arguments,
                                     const std::optional<StandInTree>& tree) {
    // The script text is compared exactly, so any edit to either copy stops recognition.
    if (arguments.size() != kSwitches.size() + 1 ||
        arguments.first(kSwitches.size()) != kSwitches || arguments.last() != kLauncher) {
        return std::nullopt;
    }
    // The override is consulted before this code reads standard input, so an overridden call does
    // not consume the line here.
    if (const std::optional<int> exitCode =
            applyBehaviour(tree, QStringLiteral("powershell.exe.update"))) {
        return exitCode;
    }
    const std::optional<QByteArray> line = readStdinLine();
    // No line, or one too long, reaches the catch block with $v still null, which the script ends
    // with exit 70; kScriptFailed is returned here as for every failure before $v is set.
    if (!line || line->size() > kMaxLineLength) {
        return kScriptFailed;
    }
    const std::optional<QByteArray> decoded = fromBase64String(*line);
    if (!decoded) {
        return kScriptFailed;
    }
    // UTF8.GetString replaces bad bytes instead of failing.
    const Json v = Json::parse(QString::fromUtf8(*decoded).toStdString(), nullptr, false);
    // JSON "null" leaves $v null just as a parse error does.
    if (v.is_discarded() || v.is_null()) {
        return kScriptFailed;
    }
    QString helper;
    const QString why = refusal(v, tree, helper);
    if (!why.isEmpty()) {
        // If expected_build cannot be cast (e.g. "abc"), the input check fails first and then the
        // catch block's own cast throws outside any try, replacing the answer with an error and
        // exit 1.
        if (!memberInt(v, "expected_build")) {
            // The catch block's own [int] fails.
            writeStderr("Cannot convert value to type System.Int32.\n");
            return kUncaughtError;
        }
        // The reason on standard error is a diagnostic; the answer goes to standard output with
        // exit 0, as the catch block ends normally.
        writeStderr("launcher: " + why.toUtf8() + '\n');
        writeStdout(untrustedAnswer(v).toUtf8() + '\n');
        return 0;
    }
    UpdateHelperCall call;
    call.action = memberText(v, "action");
    call.product = memberText(v, "product");
    // The cast cannot fail here: refusal only returns empty after it succeeded with a value of at
    // least 1.
    call.expectedBuild = *memberInt(v, "expected_build");
    call.requestId = memberText(v, "request_id");
    // Like the script's -eq, this ignores case, so "status" also passes run_id and requested_utc;
    // for Start they stay empty.
    if (call.action.compare(QStringLiteral("Status"), Qt::CaseInsensitive) == 0) {
        call.runId = memberText(v, "run_id");
        call.requestedUtc = memberText(v, "requested_utc");
    }
    return runUpdateHelper(call, tree);
}

}  // namespace orvek::winstubs
