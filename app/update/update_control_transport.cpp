/*
 * Carries start and status requests to the privileged update helper through Windows PowerShell.
 * invoke validates the request, finds powershell.exe under SystemRoot and builds a Base64 input
 * line. The static run launches PowerShell with a fixed launcher script, collects at most
 * kMaxAnswerBytes of standard output, writes the line, waits for the exit and decodes strict UTF-8
 * JSON. A State held by shared_ptr is shared between the transport and its calls. It records
 * disposal and the live children, so dispose can kill them, and a call that outlives the transport
 * touches only that State.
 */
#include "update/update_control_transport.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <exception>

#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/json_decode.h"
#include "platform/powershell_arguments.h"
#include "platform/process_launcher.h"

namespace orvek {

namespace {

// Closing the input of a process that is being cleaned up.
constexpr std::chrono::milliseconds kCloseInputLimit{2'000};

bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

// The Windows folder must be a drive's folder, so that the program started
// is the system's own PowerShell. The stand-in tree of other systems names
// it by an absolute path instead.
bool isWindowsRoot(const QString& systemRoot) {
#ifdef Q_OS_WIN
    // Needs a drive letter, a colon, a backslash and at least one more character, with no quote or
    // line break anywhere. "C:\Windows" passes; "C:\" and "\\server\share" fail.
    return matches(QStringLiteral(R"(^[A-Za-z]:\\[^"\r\n]+\z)"), systemRoot);
#else
    return matches(QStringLiteral(R"(^/[^"\r\n]+\z)"), systemRoot);
#endif
}

// The answer as it arrives: at most kMaxAnswerBytes, then strict UTF-8.
struct AnswerBytes {
    QByteArray bytes;
    bool oversized = false;

    // A chunk that would push the total past the limit is dropped whole. oversized stays set, and
    // bytes keeps only what arrived earlier.
    bool take(const QByteArray& chunk) {
        if (bytes.size() + chunk.size() > WindowsUpdateControlTransport::kMaxAnswerBytes) {
            oversized = true;
            return false;
        }
        bytes += chunk;
        return true;
    }
};

// The stateless decoder raises hasError on any invalid sequence instead of quietly inserting
// replacement characters. Trimming lets surrounding whitespace, such as a final line feed,
// through.
nlohmann::json decodeAnswer(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        throw UpdateTransportFailure("Control response is not UTF-8");
    }
    const std::optional<nlohmann::json> answer = decodeJson(text.trimmed().toUtf8());
    if (!answer) {
        throw UpdateTransportFailure("Control response is not JSON");
    }
    return *answer;
}

}  // namespace

// state_ is created once here and shared with every call that run starts.
WindowsUpdateControlTransport::WindowsUpdateControlTransport(ProcessLauncher& launcher,
                                                             const Environment& environment,
                                                             QString expectedHelperSha256,
                                                             QString executable,
                                                             UpdateTransportLimits limits)
    : launcher_(launcher),
      environment_(environment),
      expectedHelperSha256_(std::move(expectedHelperSha256)),
      executable_(std::move(executable)),
      limits_(limits),
      state_(std::make_shared<State>()) {
}

// Calls still suspended find disposed set in the shared State and fail when they resume.
WindowsUpdateControlTransport::~WindowsUpdateControlTransport() {
    dispose();
}

// The script reads a single line of at most 32768 characters, decodes it as Base64 JSON and checks
// action, product, ids and build. It requires the executable to equal the product's program under
// Program Files. Walking from the helper up to the volume root, it refuses reparse points, owners
// outside its fixed list and allow rules that give other identities any right in its write mask.
// It then compares the SHA-256 and runs the helper, passing RunId and RequestedUtc only for
// Status. An error after the record is parsed prints the helper_untrusted answer; an earlier one
// exits 70.
const QString& WindowsUpdateControlTransport::launcherScript() {
    static const QString script = QStringLiteral(
        "$ErrorActionPreference='Stop'\n"
        "$ProgressPreference='SilentlyContinue'\n"
        "$env:PSModulePath=Join-Path $PSHOME 'Modules'\n"
        "[Console]::OutputEncoding=[Text.UTF8Encoding]::new($false)\n"
        "$v=$null\n"
        "try {\n"
        "  $line=[Console]::In.ReadLine()\n"
        "  if ($null -eq $line -or $line.Length -gt 32768) { throw 'input' }\n"
        "  "
        "$v=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($line))|ConvertFrom-Json\n"
        "  if ($v.action -notin @('Start','Status') -or $v.product -notin @('Service','Operator') "
        "-or\n"
        "      $v.request_id -notmatch '^[a-fA-F0-9]{32}$' -or $v.sha256 -notmatch "
        "'^[a-fA-F0-9]{64}$' -or\n"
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
        "    if (($item.Attributes -band [IO.FileAttributes]::ReparsePoint) -ne 0) { throw "
        "'reparse' }\n"
        "    $acl=Get-Acl -LiteralPath $item.FullName\n"
        "    if ($acl.GetOwner([Security.Principal.SecurityIdentifier]).Value -notin $trusted) { "
        "throw 'owner' }\n"
        "    $volumeRoot=$item.FullName.TrimEnd('\\') -eq "
        "[IO.Path]::GetPathRoot($helper).TrimEnd('\\')\n"
        "    # Users may create unrelated folders on C:\\. That does not permit replacing\n"
        "    # the existing protected Program Files child; DeleteChild/ACL writes do.\n"
        "    $writeMask=if($volumeRoot) {852304} else {852310}\n"
        "    foreach($rule in "
        "$acl.GetAccessRules($true,$true,[Security.Principal.SecurityIdentifier])) {\n"
        "      if ($rule.AccessControlType -eq [Security.AccessControl.AccessControlType]::Allow "
        "-and\n"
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
        "$params=@{Action=[string]$v.action;Product=[string]$v.product;ExpectedBuild=[int]$v."
        "expected_build;RequestId=[string]$v.request_id}\n"
        "  if($v.action -eq 'Status') { $params.RunId=[string]$v.run_id; "
        "$params.RequestedUtc=[string]$v.requested_utc }\n"
        "  & $helper @params\n"
        "} catch {\n"
        "  if($null -eq $v) { exit 70 }\n"
        "  "
        "@{protocol=1;request_id=[string]$v.request_id;expected_build=[int]$v.expected_build;"
        "control_state='failed';status=$null;can_retry=$false;error_code='helper_untrusted';run_id="
        "'';requested_utc=[string]$v.requested_utc}|ConvertTo-Json -Compress\n"
        "}\n");
    return script;
}

// ordered_json keeps the insertion order, so the same request always gives the same line. Base64
// guarantees that ReadLine in the script sees exactly one line. The script's 32768 limit applies
// to the encoded length. run_id and requested_utc are sent for Start as well, but the script
// passes them on only for Status.
QByteArray WindowsUpdateControlTransport::inputLine(const QString& action,
                                                    const UpdateControlRequest& request,
                                                    const QString& executable,
                                                    const QString& helperSha256) {
    nlohmann::ordered_json record;
    record["action"] = action.toStdString();
    record["product"] = updateProductName(request.product).toStdString();
    record["executable"] = executable.toStdString();
    record["exe_name"] = updateProductExecutable(request.product).toStdString();
    record["sha256"] = helperSha256.toStdString();
    record["expected_build"] = request.expectedBuild;
    record["request_id"] = request.requestId.toStdString();
    record["run_id"] = request.runId.toStdString();
    record["requested_utc"] = request.requestedUtc.toStdString();
    return QByteArray::fromStdString(record.dump()).toBase64() + '\n';
}

// Has the same fields and values as the object printed by the script's catch block. Because run_id
// is empty, acceptControlAnswer stores no ticket and reports failed with retry false.
nlohmann::json WindowsUpdateControlTransport::untrustedHelperAnswer(
    const UpdateControlRequest& request) {
    return {
        {"protocol", 1},
        {"request_id", request.requestId.toStdString()},
        {"expected_build", request.expectedBuild},
        {"control_state", "failed"},
        {"status", nullptr},
        {"can_retry", false},
        {"error_code", "helper_untrusted"},
        {"run_id", ""},
        {"requested_utc", request.requestedUtc.toStdString()},
    };
}

// On Windows the result uses backslashes, matching the script's full-path comparison. Elsewhere
// the first argument, when it contains a slash, is made absolute against the current directory; a
// bare name falls back to applicationFilePath.
QString WindowsUpdateControlTransport::runningExecutable() {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
#else
    // Elsewhere the installed program is a link in the stand-in tree: the
    // path it was started by counts, not the file the link leads to.
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() ? QString() : arguments.first();
    if (started.contains(u'/')) {
        return QDir::cleanPath(QDir::current().absoluteFilePath(started));
    }
    return QCoreApplication::applicationFilePath();
#endif
}

QCoro::Task<nlohmann::json> WindowsUpdateControlTransport::start(UpdateControlRequest request) {
    return invoke(QStringLiteral("Start"), std::move(request));
}

QCoro::Task<nlohmann::json> WindowsUpdateControlTransport::status(UpdateControlRequest request) {
    return invoke(QStringLiteral("Status"), std::move(request));
}

// The flag is set first, so calls that resume later fail. The set is cleared, which makes the
// later erase in run a harmless no-op.
void WindowsUpdateControlTransport::dispose() {
    state_->disposed = true;
    for (ChildProcess* child : state_->running) {
        child->kill();
    }
    state_->running.clear();
}

QCoro::Task<nlohmann::json> WindowsUpdateControlTransport::invoke(QString action,
                                                                  UpdateControlRequest request) {
    // Everything of this object is read before the first suspension: the
    // transport may be gone when the process ends.
    if (state_->disposed || !matches(QStringLiteral("^[0-9A-Fa-f]{32}\\z"), request.requestId) ||
        request.expectedBuild <= 0) {
        throw UpdateControlFormatFailure("Update control unavailable");
    }
    // A malformed configured digest launches nothing and gives the untrusted answer instead of
    // throwing.
    if (!matches(QStringLiteral("^[0-9A-Fa-f]{64}\\z"), expectedHelperSha256_)) {
        co_return untrustedHelperAnswer(request);
    }
    // A missing SystemRoot becomes empty and is refused by isWindowsRoot.
    const QString systemRoot =
        environment_.variable(QStringLiteral("SystemRoot")).value_or(QString());
    if (!isWindowsRoot(systemRoot)) {
        throw UpdateControlFormatFailure("Invalid Windows root");
    }
    // With the default limits, Start may run for 180 seconds before it counts as timed out; Status
    // gets 20 seconds.
    Call call{action, request,
              systemRoot + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
              inputLine(action, request, executable_, expectedHelperSha256_),
              action == u"Start" ? limits_.startExit : limits_.statusExit};
    // run is static and takes the state by shared_ptr and the limits by value, so it never reads
    // this after suspending.
    co_return co_await run(state_, launcher_, limits_, std::move(call));
}

QCoro::Task<nlohmann::json> WindowsUpdateControlTransport::run(std::shared_ptr<State> state,
                                                               ProcessLauncher& launcher,
                                                               UpdateTransportLimits limits,
                                                               Call call) {
    // Shared with the output handler, so the buffer stays alive for as long as the launcher keeps
    // the handler, even after run has ended.
    auto answer = std::make_shared<AnswerBytes>();
    const QStringList arguments =
        PowerShellArguments().bypassExecutionPolicy().hiddenWindow().command(launcherScript());
    // Named, not a temporary: g++ 12 destroys some temporaries of a co_await
    // expression twice. Standard error has no handler: it is drained and
    // dropped.
    ProcessLauncher::OutputHandler onOutput = [answer](const QByteArray& chunk) {
        return answer->take(chunk);
    };
    // A start that completes after the deadline is ended by the launcher.
    std::unique_ptr<ChildProcess> child = co_await launcher.start(
        call.program, arguments, std::move(onOutput), QDeadlineTimer(limits.start));
    if (!child) {
        throw UpdateTransportFailure("PowerShell did not start");
    }
    // The transport was disposed while the launch was pending. This child was not yet in running,
    // so dispose could not kill it; it is killed and waited for here.
    if (state->disposed) {
        child->kill();
        co_await child->waitForExit(QDeadlineTimer(kCloseInputLimit));
        throw UpdateTransportFailure("Disposed");
    }
    state->running.insert(child.get());

    // The failure is held rather than thrown, so the cleanup below runs on every path before the
    // rethrow.
    std::exception_ptr failure;
    std::optional<int> exitCode;
    const bool delivered = co_await child->write(call.inputLine, QDeadlineTimer(limits.write));
    if (!delivered) {
        failure = std::make_exception_ptr(UpdateTransportFailure("Control input not delivered"));
    } else {
        // The exit comes after the streams have been read to their end.
        exitCode = co_await child->waitForExit(QDeadlineTimer(call.exitLimit));
        // Order matters: oversized output wins over disposal, timeout and exit code, so a clean
        // exit after 70000 bytes still fails as oversized. Exit 70 from the script reports
        // "Control failed".
        if (answer->oversized) {
            failure = std::make_exception_ptr(UpdateTransportFailure("Oversized control response"));
        } else if (state->disposed) {
            failure = std::make_exception_ptr(UpdateTransportFailure("Disposed"));
        } else if (!exitCode) {
            failure = std::make_exception_ptr(UpdateTransportFailure("Control timed out"));
        } else if (*exitCode != 0) {
            failure = std::make_exception_ptr(UpdateTransportFailure("Control failed"));
        }
    }

    // The child is removed before any further suspension, so dispose never kills it after this
    // point.
    state->running.erase(child.get());
    // No exit code means the write failed or the exit limit passed; the child is still running.
    if (!exitCode) {
        // Reaped here rather than by a blocking wait when the child goes.
        child->kill();
        co_await child->waitForExit(QDeadlineTimer(kCloseInputLimit));
    }
    // Its failure changes nothing: the call has its outcome.
    co_await child->closeInput(QDeadlineTimer(kCloseInputLimit));
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Decoding is reached only after a delivered write and an exit code of 0.
    co_return decodeAnswer(answer->bytes);
}

}  // namespace orvek
