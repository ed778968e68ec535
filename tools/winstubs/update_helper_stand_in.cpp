/*
 * Stands in for the client's update helper. runUpdateHelper reads optional overrides from
 * .winstubs/update-helper.json, then either starts a run or reports on one. Start creates a run
 * folder under ProgramData/ORVEK/Update/runs holding run.json, answers "queued" and leaves a
 * detached worker behind. The worker fetches the manifest, downloads and hashes the installer at a
 * throttled pace, and writes each phase to status.json. Any other action finds the run folder by
 * run id, checks the request id and answers with the contents of status.json. Each answer is
 * printed to standard output as a single JSON object, which the overrides can distort to test the
 * client's parsing.
 */
#include "update_helper_stand_in.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Sent to the website as current_build when the manifest is fetched.
constexpr int kInstalledBuild = 29;
// The size the output overrides pad to: "exact" makes an answer this many bytes long, and
// "oversized" makes it one byte longer.
constexpr qint64 kAnswerLimit = 65536;

// With no tree or no file there are no overrides; a file that is present but is not a JSON object
// throws.
Json controls(const std::optional<StandInTree>& tree) {
    if (!tree) {
        return Json::object();
    }
    const std::optional<QByteArray> bytes =
        tree->readControlFile(QStringLiteral("update-helper.json"));
    if (!bytes) {
        return Json::object();
    }
    Json parsed = Json::parse(bytes->toStdString(), nullptr, false);
    if (!parsed.is_object()) {
        throw std::runtime_error("bad .winstubs/update-helper.json");
    }
    return parsed;
}

// A missing or null entry gives the fallback; an entry of the wrong type makes get<T> throw.
template <typename T>
T control(const Json& c, const char* key, T fallback) {
    const auto found = c.find(key);
    return found != c.end() && !found->is_null() ? found->get<T>() : fallback;
}

// ProgramData from the environment wins, with backslashes turned into slashes; without it, the
// tree's <root>/ProgramData is used, and with neither the path starts at /ORVEK.
QString runsFolder(const std::optional<StandInTree>& tree) {
    QString programData = qEnvironmentVariable("ProgramData");
    if (programData.isEmpty() && tree) {
        programData = tree->root() + QStringLiteral("/ProgramData");
    }
    return programData.replace(u'\\', u'/') + QStringLiteral("/ORVEK/Update/runs");
}

// 16 random bytes from the system generator, filled as four 32-bit words, give a 32-character
// lower-case hex id.
QString newRunId() {
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

QString nowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

std::optional<Json> readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Json parsed = Json::parse(file.readAll().toStdString(), nullptr, false);
    return parsed.is_discarded() ? std::nullopt : std::optional<Json>(parsed);
}

// Whole or not at all: a Status call may read it at any moment.
void writeJson(const QString& path, const Json& value) {
    // QSaveFile writes to a temporary file and replaces the target on commit; a failed open or
    // commit leaves the previous status in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(value.dump()));
        file.commit();
    }
}

// ---- the worker --------------------------------------------------------

class Worker {
public:
    Worker(QString folder, Json run, Json c)
        : folder_(std::move(folder)), run_(std::move(run)), c_(std::move(c)) {}

    // The phases run in order: checking, then either no_update or a forced outcome, or else
    // downloading, verifying, installing and completed. Any failure ends in state error with a
    // code. Each phase pause defaults to 700 ms.
    void run() {
        const auto phase = std::chrono::milliseconds(control<int>(c_, "phase_ms", 700));
        report({{"state", "checking"}});
        std::this_thread::sleep_for(phase);
        const std::optional<Json> manifest = fetchManifest();
        if (!manifest) {
            return fail("manifest_unavailable");
        }
        const int build = manifestBuild(*manifest);
        // A manifest build below the run's expected build ends the run as no_update; an equal or
        // higher build goes on.
        if (build < run_["expected_build"].get<int>()) {
            return report({{"state", "no_update"}});
        }
        // Set before any report that follows, so every later status names its target_build;
        // earlier reports carry null.
        target_ = build;
        // A forced outcome from the overrides ends the run here with that state, before any
        // download.
        if (const std::string outcome = control<std::string>(c_, "outcome", ""); !outcome.empty()) {
            return report(
                {{"state", outcome}, {"error_code", control<std::string>(c_, "error_code", "")}});
        }
        // A missing or non-integer size_bytes becomes 0, which then fails as download_failed.
        const qint64 total = (*manifest)["size_bytes"].is_number_integer()
                                 ? (*manifest)["size_bytes"].get<qint64>()
                                 : 0;
        const QString installer = folder_ + QStringLiteral("/ORVEK_Service_Setup.exe");
        if (total < 1 ||
            !download((*manifest)["download_url"].get<std::string>(), total, installer)) {
            return fail("download_failed");
        }
        report({{"state", "verifying"}, {"downloaded_bytes", total}, {"total_bytes", total}});
        std::this_thread::sleep_for(phase);
        QFile file(installer);
        // The file is reopened, and its size is checked again before hashing.
        if (!file.open(QIODevice::ReadOnly) || file.size() != total) {
            return fail("installer_integrity_failed");
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        const QString expected =
            QString::fromStdString((*manifest)["sha256"].get<std::string>()).trimmed();
        // Hex digests compare without regard to case, and the manifest's sha256 is trimmed first,
        // so one with surrounding spaces or upper-case letters still matches.
        if (QString::fromLatin1(hash.result().toHex()).compare(expected, Qt::CaseInsensitive) !=
            0) {
            return fail("hash_mismatch");
        }
        report({{"state", "installing"}});
        std::this_thread::sleep_for(phase);
        report({{"state", "completed"}, {"installed_build", target_}});
    }

private:
    void fail(const char* code) { report({{"state", "error"}, {"error_code", code}}); }

    // Each report writes a whole new status.json: the fixed fields first, then the phase's fields,
    // which win through update when names clash. target_build stays null while target_ is 0,
    // because 0 means unset.
    void report(Json fields) {
        Json status{{"schema", 1},
                    {"app_id", "windows_client"},
                    {"run_id", run_["run_id"]},
                    {"target_build", target_ ? Json(target_) : Json(nullptr)}};
        status.update(fields);
        writeJson(folder_ + QStringLiteral("/status.json"), status);
    }

    // The origin comes from ORVEK_DEV_WEBSITE_ORIGIN, trimmed, or else from a fixed local address.
    static std::string website() {
        const QString origin = qEnvironmentVariable("ORVEK_DEV_WEBSITE_ORIGIN").trimmed();
        return origin.isEmpty() ? std::string("http://127.0.0.1:18081") : origin.toStdString();
    }

    std::optional<Json> fetchManifest() {
        httplib::Client client(website());
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        // The ts parameter carries the current time in milliseconds, so each request URL differs.
        const auto reply = client.Get(
            "/api/app/version/windows_client?current_build=" + std::to_string(kInstalledBuild) +
            "&ts=" + std::to_string(QDateTime::currentMSecsSinceEpoch()));
        if (!reply || reply->status != 200) {
            return std::nullopt;
        }
        Json manifest = Json::parse(reply->body, nullptr, false);
        // A manifest needs a string download_url and a string sha256; build and size_bytes are
        // checked later, where they are used.
        if (!manifest.is_object() || !manifest["download_url"].is_string() ||
            !manifest["sha256"].is_string()) {
            return std::nullopt;
        }
        return manifest;
    }

    // An integer build is used as it is; a string goes through toInt, so "30" gives 30 and "abc"
    // gives 0, and any other type gives 0.
    static int manifestBuild(const Json& manifest) {
        const Json& build = manifest["build"];
        if (build.is_number_integer()) {
            return build.get<int>();
        }
        return build.is_string() ? QString::fromStdString(build.get<std::string>()).toInt() : 0;
    }

    bool download(const std::string& address, qint64 total, const QString& target) {
        const QUrl url(QString::fromStdString(address));
        // Only plain http URLs are accepted; the port is 80 when the URL names none.
        if (!url.isValid() || url.scheme() != u"http") {
            return false;
        }
        httplib::Client client(url.host().toStdString(), url.port(80));
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        // The default pace is 8 MiB per second. Each chunk's callback sleeps until received / rate
        // seconds after the start, so 4 MiB at the default rate is due 0.5 s in.
        const double rate = control<double>(c_, "bytes_per_second", 8.0 * 1024 * 1024);
        const auto began = Clock::now();
        auto reported = began;
        qint64 received = 0;
        report({{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", total}});
        const auto reply = client.Get(
            url.path(QUrl::FullyEncoded).toStdString(), [&](const char* data, size_t length) {
                received += static_cast<qint64>(length);
                // Receiving more than the manifest's size, or a short write, returns false, which
                // makes httplib stop the transfer.
                if (received > total ||
                    file.write(data, static_cast<qint64>(length)) != static_cast<qint64>(length)) {
                    return false;
                }
                // As fast as the chosen speed allows, so that the phase can be watched.
                const auto due = began + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(received / rate));
                std::this_thread::sleep_until(due);
                // Progress is reported at most about every 200 ms, not on every chunk.
                if (Clock::now() - reported > std::chrono::milliseconds(200)) {
                    reported = Clock::now();
                    report({{"state", "downloading"},
                            {"downloaded_bytes", received},
                            {"total_bytes", total}});
                }
                return true;
            });
        file.close();
        // Success needs a 200 reply and exactly size_bytes received.
        return reply && reply->status == 200 && received == total;
    }

    QString folder_;
    Json run_;
    Json c_;
    int target_ = 0;
};

// The worker goes on after the helper has answered, on its own, as the
// setup's scheduled task would.
void startWorker(const QString& folder, const Json& run, const Json& c) {
    // The parent waits only for the first child, which exits right after forking the worker, so
    // the helper can answer without waiting for the run.
    const pid_t child = ::fork();
    if (child != 0) {
        if (child > 0) {
            ::waitpid(child, nullptr, 0);
        }
        return;
    }
    ::setsid();
    // Nothing of the client's pipes may stay open in the worker.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The worker runs in the grandchild; both it and the first child end with _exit, which skips
    // the atexit handlers and the stdio flushes inherited from the helper.
    if (::fork() == 0) {
        Worker(folder, run, c).run();
    }
    ::_exit(0);
}

// ---- the answers -------------------------------------------------------

Json answer(const UpdateHelperCall& call, const Json& c, const char* state, const Json& status,
            const QString& runId, const QString& requestedUtc, bool canRetry,
            const std::string& errorCode) {
    // The overrides can replace fields of the answer: run_id "other" swaps in a fresh random id,
    // and set values of expected_build, can_retry and error_code win over the computed ones.
    QString run = runId;
    if (control<std::string>(c, "run_id", "") == "other") {
        run = newRunId();
    }
    Json a{{"protocol", 1},
           {"request_id", call.requestId.toStdString()},
           {"expected_build", control<int>(c, "expected_build", call.expectedBuild)},
           {"control_state", state},
           {"status", status},
           {"can_retry", control<bool>(c, "can_retry", canRetry)},
           {"error_code", control<std::string>(c, "error_code", errorCode)},
           {"run_id", run.toStdString()},
           {"requested_utc", requestedUtc.toStdString()}};
    // A status object receives the answer's run_id, so an overridden id shows up in both places.
    if (a["status"].is_object()) {
        a["status"]["run_id"] = a["run_id"];
    }
    return a;
}

// Always returns exit code 0. The output override can drop the closing brace, pad the answer with
// spaces after the opening brace to 65536 or 65537 bytes, or put a 0xFF byte after the brace so
// that the answer is not UTF-8.
int print(const Json& value, const Json& c) {
    const std::string output = control<std::string>(c, "output", "");
    QByteArray text = QByteArray::fromStdString(value.dump());
    if (output == "malformed") {
        text.chop(1);
    } else if (output == "oversized" || output == "exact") {
        // White space inside the object keeps it valid JSON.
        const qint64 size = output == "exact" ? kAnswerLimit : kAnswerLimit + 1;
        text.insert(1, QByteArray(size - text.size(), ' '));
    } else if (output == "not_utf8") {
        text.insert(1, "\xff");
    }
    writeStdout(text);
    return 0;
}

int startRun(const UpdateHelperCall& call, const std::optional<StandInTree>& tree, const Json& c) {
    // A start override answers with that state without creating a run; "cancelled" answers with
    // can_retry true and error_code elevation_denied.
    if (const std::string state = control<std::string>(c, "start", ""); !state.empty()) {
        const bool cancelled = state == "cancelled";
        return print(answer(call, c, state.c_str(), nullptr, QString(), nowUtc(), cancelled,
                            cancelled ? "elevation_denied" : ""),
                     c);
    }
    const QString runId = newRunId();
    const QString requestedUtc = nowUtc();
    const QString folder = runsFolder(tree) + u'/' + runId;
    // A run folder that cannot be made answers failed, with installer_failed and can_retry true.
    if (!QDir().mkpath(folder)) {
        return print(
            answer(call, c, "failed", nullptr, QString(), requestedUtc, true, "installer_failed"),
            c);
    }
    const Json run{{"run_id", runId.toStdString()},
                   {"request_id", call.requestId.toStdString()},
                   {"expected_build", call.expectedBuild},
                   {"requested_utc", requestedUtc.toStdString()}};
    // run.json is written before the worker starts, so a status call made right after the answer
    // finds the run.
    writeJson(folder + QStringLiteral("/run.json"), run);
    startWorker(folder, run, c);
    return print(answer(call, c, "queued", nullptr, runId, requestedUtc, false, ""), c);
}

int reportRun(const UpdateHelperCall& call, const std::optional<StandInTree>& tree, const Json& c) {
    // A status override answers with that state and error_code status_invalid, and reads no files.
    if (const std::string state = control<std::string>(c, "status", ""); !state.empty()) {
        return print(answer(call, c, state.c_str(), nullptr, call.runId, call.requestedUtc, false,
                            "status_invalid"),
                     c);
    }
    // The run id is lower-cased for the lookup, matching the lower-case hex that newRunId makes.
    const QString folder = runsFolder(tree) + u'/' + call.runId.toLower();
    const std::optional<Json> run = readJson(folder + QStringLiteral("/run.json"));
    // A missing run.json, or a request_id that differs from the call's, answers unknown, so one
    // request cannot read another request's run.
    if (!run || (*run)["request_id"] != call.requestId.toStdString()) {
        return print(answer(call, c, "unknown", nullptr, QString(), call.requestedUtc, false,
                            "status_invalid"),
                     c);
    }
    const QString runId = QString::fromStdString((*run)["run_id"].get<std::string>());
    const QString requestedUtc = QString::fromStdString((*run)["requested_utc"].get<std::string>());
    const std::optional<Json> status = readJson(folder + QStringLiteral("/status.json"));
    // No status.json yet means the worker has not reported, and the answer is queued.
    if (!status) {
        return print(answer(call, c, "queued", nullptr, runId, requestedUtc, false, ""), c);
    }
    // A run whose status is deferred is answered with can_retry true; any other status gives
    // false.
    const bool deferred = (*status)["state"] == "deferred";
    return print(answer(call, c, "running", *status, runId, requestedUtc, deferred, ""), c);
}

}  // namespace

int runUpdateHelper(const UpdateHelperCall& call, const std::optional<StandInTree>& tree) {
    const Json c = controls(tree);
    // An optional delay_ms override pauses before either action.
    if (const int delay = control<int>(c, "delay_ms", 0); delay > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    // Any action other than Start, compared without regard to case, is treated as a status
    // request.
    if (call.action.compare(QStringLiteral("Start"), Qt::CaseInsensitive) == 0) {
        return startRun(call, tree, c);
    }
    return reportRun(call, tree, c);
}

}  // namespace orvek::winstubs
