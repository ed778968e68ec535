/*
 * Locates the installed RustDesk agent and reads its ID from two sources, turning every failure
 * into none. Paths come from trimmed environment variables through folder: the agent under the
 * program folders, and the setup folder with its readiness file. readLiveRustDeskId runs the agent
 * with --get-id through askForId, and readManagedRustDeskReadyId reads and decodes the readiness
 * file. readRegisteredRustDeskId wraps both readers as lambdas and hands them to
 * resolveCurrentRustDeskId, which chooses between them and may ask the server. The launcher,
 * environment, host and limits are fixed at construction and only read afterwards.
 */
#include "remote/rustdesk_agent.h"

#include <memory>

#include "platform/child_run.h"
#include "platform/json_decode.h"
#include "platform/small_file.h"
#include "platform/utf8_output_collector.h"
#include "platform/windows_path.h"

namespace orvek {

RustDeskAgent::RustDeskAgent(ProcessLauncher& launcher, const Environment& environment,
                             QString rustDeskHost, RustDeskLimits limits)
    : launcher_(launcher),
      environment_(environment),
      rustDeskHost_(std::move(rustDeskHost)),
      limits_(limits) {
}

std::optional<QString> RustDeskAgent::folder(const QString& variable) const {
    QString value = environment_.trimmedVariable(variable);
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<QString> RustDeskAgent::findInstalledRustDesk() const {
    // ProgramFiles is tried before ProgramFiles(x86); a variable that is missing or blank is
    // skipped rather than ending the search.
    for (const QString& variable :
         {QStringLiteral("ProgramFiles"), QStringLiteral("ProgramFiles(x86)")}) {
        const std::optional<QString> programs = folder(variable);
        if (!programs) {
            continue;
        }
        const QString candidate =
            joinWindowsPath(*programs, QStringLiteral("RustDesk\\RustDesk.exe"));
        // A candidate that fails isRegularFile sends the loop on to the next variable; none is
        // returned only after both have been tried.
        if (isRegularFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<QString> RustDeskAgent::setupFolder() const {
    const std::optional<QString> programData = folder(QStringLiteral("ProgramData"));
    if (!programData) {
        return std::nullopt;
    }
    return joinWindowsPath(*programData, QStringLiteral("ORVEK Service"));
}

std::optional<QString> RustDeskAgent::readinessFile() const {
    const std::optional<QString> setup = setupFolder();
    if (!setup) {
        return std::nullopt;
    }
    return joinWindowsPath(*setup, QStringLiteral("rustdesk-ready.json"));
}

QCoro::Task<std::optional<QString>> RustDeskAgent::readLiveRustDeskId(
    std::optional<QString> preferred) {
    try {
        // A preferred path is used as given, with no check that the file exists; the try turns any
        // exception from the search or the run into none.
        const std::optional<QString> program = preferred ? preferred : findInstalledRustDesk();
        if (!program) {
            co_return std::nullopt;
        }
        co_return co_await askForId(*program);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> RustDeskAgent::askForId(QString program) {
    auto output = std::make_shared<Utf8OutputCollector>(kMaxOutputBytes);
    auto errors = std::make_shared<Utf8OutputCollector>(kMaxOutputBytes);
    // Named, not temporaries: g++ 12 mishandles some temporaries of a
    // co_await expression.
    const std::shared_ptr<OutputCollector> outputSink = output;
    const std::shared_ptr<OutputCollector> errorSink = errors;
    const QStringList arguments{QStringLiteral("--get-id")};
    // The deadline starts here and covers the whole run, both streams included: liveIdLimit, 5,000
    // ms by default.
    const QDeadlineTimer deadline(limits_.liveIdLimit);
    // No code after the deadline, a crash, or output refused (which kills).
    const ChildRun run = co_await runCollectingOutput(
        launcher_, program, arguments, outputSink, errorSink, deadline, limits_.exitAfterKillLimit);
    const std::optional<QString> text = output->text();
    // exitCode is optional, so a run without an exit code compares unequal to 0 and gives none, as
    // a non-zero code does; the error stream is never parsed, yet its collector must still yield
    // text.
    if (run.exitCode != 0 || !text || !errors->text()) {
        co_return std::nullopt;
    }
    co_return parseRegisteredRustDeskId(*text);
}

QCoro::Task<std::optional<QString>> RustDeskAgent::readManagedRustDeskReadyId() const {
    const std::optional<QString> file = readinessFile();
    if (!file) {
        co_return std::nullopt;
    }
    // A missing, unreadable or oversized file gives none here, as text that does not decode as
    // JSON does on the next step.
    const std::optional<QByteArray> bytes = readSmallFile(*file, kMaxReadinessFileBytes);
    if (!bytes) {
        co_return std::nullopt;
    }
    const std::optional<nlohmann::json> value = decodeJson(*bytes);
    if (!value) {
        co_return std::nullopt;
    }
    // The decoded value must pass every setup check against rustDeskHost_ before its rustdesk_id
    // is taken.
    co_return managedRustDeskId(*value, rustDeskHost_);
}

QCoro::Task<std::optional<QString>> RustDeskAgent::readRegisteredRustDeskId(
    std::optional<QString> preferred, RustDeskServerCheck serverHasId) {
    // The readers capture this, so the agent must outlive the task; preferred is captured by
    // value, so the lambda owns its own copy.
    RustDeskIdReader readLive = [this, preferred] { return readLiveRustDeskId(preferred); };
    RustDeskIdReader readManaged = [this] { return readManagedRustDeskReadyId(); };
    co_return co_await resolveCurrentRustDeskId(std::move(readLive), std::move(readManaged),
                                                std::move(serverHasId));
}

QCoro::Task<QString> RustDeskAgent::registeredRustDeskId() {
    // No server check is passed, so any valid live or managed ID is returned without confirmation.
    const std::optional<QString> id = co_await readRegisteredRustDeskId();
    co_return id.value_or(QString());
}

}  // namespace orvek
