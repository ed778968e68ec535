// The protected identity under kills and races, in a stand-in Windows tree.
//
//   identity_endurance kills N [SEED]   kill N creations, migrations and repairs
//   identity_endurance race N [SEED]    N rounds of two first starts at once
//
// kills: a client process (orvek_identity_load_probe) creates the identity,
// migrates a legacy one or replaces a document that is not usable here, and
// is killed with SIGKILL at a random moment, alone (its PowerShell work runs
// on, as it does on Windows) or with its PowerShell processes. Then a new
// start must find no identity and make one, or load the identity that was
// stored before, leaving its document as it was; a document it cannot read
// or a stored identity replaced is a loss.
//
// race: two client processes make the identity in an empty session folder
// at the same moment; one that finds the lock held fails and tries again, as
// "Повторить" does. Both must end with the identity in the document.
//
// Prints what it saw and exits with 1 on any loss.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "stand_in_windows.h"

namespace {

using Json = nlohmann::json;

constexpr int kStartLimitMs = 60'000;

// A client process in a process group of its own, so that it and the
// PowerShell processes it starts can be killed and waited for together. This
// program is their subreaper: orphans come back to it and are reaped here.
class Client {
public:
    explicit Client(const std::vector<std::string>& arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(pid_, pid_);
        ::close(out[1]);
        out_ = out[0];
        clock_.start();
    }
    ~Client() {
        if (pid_ > 0 && !reaped_) {
            ::kill(-pid_, SIGKILL);
            waitForGroup();
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool started() const { return pid_ > 0; }
    qint64 elapsedNs() const { return clock_.nsecsElapsed(); }

    // True when the client has ended by now (it is reaped then).
    bool ended() {
        if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
        }
        return reaped_;
    }

    // Waits for the client to end, killing its group after the limit; its
    // exit code, or -1 when it did not exit by itself.
    int wait(int limitMs) {
        while (!ended()) {
            if (clock_.elapsed() > limitMs) {
                ::kill(-pid_, SIGKILL);
            }
            ::usleep(1000);
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

    void kill(bool withItsChildren) { ::kill(withItsChildren ? -pid_ : pid_, SIGKILL); }

    // Waits until no process of the group is left: orphaned PowerShell work
    // finishes (or is killed after the limit) before the next start.
    void waitForGroup() {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            int status = 0;
            const pid_t reaped = ::waitpid(-pid_, &status, WNOHANG);
            if (reaped == pid_) {
                reaped_ = true;
                status_ = status;
            }
            if (reaped < 0 && errno == ECHILD) {
                return;
            }
            if (reaped <= 0) {
                if (waited.elapsed() > kStartLimitMs) {
                    ::kill(-pid_, SIGKILL);
                }
                ::usleep(1000);
            }
        }
    }

    // What the client printed, one entry a line.
    std::vector<std::string> output() const {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(out_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = 0;
    bool reaped_ = false;
    QElapsedTimer clock_;
};

void sleepNs(qint64 ns) {
    timespec wait{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

class Harness {
public:
    explicit Harness(unsigned seed) : random_(seed) {
        const QString localAppData = windows_.variables().value("LOCALAPPDATA");
        session_ = localAppData + "/ORVEK Service/Sessions/1";
        document_ = session_ + "/client-identity-v1.json";
        preferences_ = windows_.variables().value("APPDATA") + "/ORVEK Service/preferences.json";
        computer_ = windows_.variables().value("COMPUTERNAME");
        // The legacy keys bound to this computer: name, "_machine_" and the
        // computer name in lower case, base64url without padding.
        const QByteArray encoded = computer_.trimmed().toLower().toUtf8().toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        legacyIdKey_ = "device_id_v2_machine_" + encoded.toStdString();
        legacyTokenKey_ = "client_access_token_v1_machine_" + encoded.toStdString();
    }

    bool valid() const { return windows_.valid(); }
    int kills(int count);
    int race(int rounds);

private:
    enum class Work { creation, migration, repair };
    static const char* name(Work work) {
        switch (work) {
            case Work::creation:
                return "creation";
            case Work::migration:
                return "migration";
            case Work::repair:
                return "repair";
        }
        return "";
    }

    static constexpr char kLegacyId[] = "legacy-device-7";

    std::vector<std::string> probe(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> arguments{ORVEK_IDENTITY_LOAD_PROBE};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    // Lays out what the work starts from; the document there before, if any.
    QByteArray prepare(Work work, int round) {
        QDir(session_).removeRecursively();
        Json preferences{{"phone", "+77011234567"}};
        if (work == Work::migration) {
            preferences[legacyIdKey_] = kLegacyId;
            preferences[legacyTokenKey_] = std::string(43, 't');
        }
        writeFile(preferences_, QByteArray::fromStdString(preferences.dump()));
        if (work != Work::repair) {
            return {};
        }
        // Documents that are not usable here, in turn.
        const QByteArray documents[] = {
            R"({"schema_version":2,"computer_name":"OTHER-PC","windows_session_id":1,)"
            R"("device_id":"windows-1-other","client_token_dpapi":"AAAA"})",
            R"({"schema_version":2,"computer_name":")" + computer_.toUtf8() +
                R"(","windows_session_id":2,"device_id":"windows-2-other","client_token_dpapi":"AAAA"})",
            "{\"schema_version\":2,\"computer_name\":",
            "[]",
        };
        const QByteArray& document = documents[round % std::size(documents)];
        writeFile(document_, document);
        return document;
    }

    // A committed document of this computer and session; none otherwise.
    std::optional<Json> usableDocument(const QByteArray& bytes) const {
        const Json document = Json::parse(bytes.toStdString(), nullptr, false);
        if (!document.is_object()) {
            return std::nullopt;
        }
        const auto text = [&](const char* key) {
            return document.contains(key) && document[key].is_string()
                       ? QString::fromStdString(document[key].get<std::string>()).trimmed()
                       : QString();
        };
        if (text("computer_name").compare(computer_.trimmed(), Qt::CaseInsensitive) != 0 ||
            document.value("windows_session_id", Json()) != Json(1) ||
            text("device_id").isEmpty() || text("client_token_dpapi").isEmpty()) {
            return std::nullopt;
        }
        return document;
    }

    bool legacyKeysLeft() const {
        const Json preferences = Json::parse(fileBytes(preferences_).toStdString(), nullptr, false);
        return preferences.is_object() &&
               (preferences.contains(legacyIdKey_) || preferences.contains(legacyTokenKey_));
    }

    // Files the work left beside the document: staging and backup files.
    int leftovers() const {
        int count = 0;
        for (const QString& entry : QDir(session_).entryList(QDir::Files)) {
            count += entry != "client-identity-v1.json" && entry != "client-identity-v1.json.lock";
        }
        return count;
    }

    // How long the work takes when nobody kills it, in ns (median of 3).
    qint64 calibrate(Work work) {
        std::vector<qint64> times;
        for (int run = 0; run < 3; ++run) {
            prepare(work, run);
            Client client(probe());
            client.wait(kStartLimitMs);
            times.push_back(client.elapsedNs());
            client.waitForGroup();
        }
        std::sort(times.begin(), times.end());
        return times[1];
    }

    orvek::test::StandInWindows windows_;
    std::mt19937 random_;
    QString session_;
    QString document_;
    QString preferences_;
    QString computer_;
    std::string legacyIdKey_;
    std::string legacyTokenKey_;
};

int Harness::kills(int count) {
    const Work works[] = {Work::creation, Work::migration, Work::repair};
    std::map<Work, qint64> spans;
    for (const Work work : works) {
        spans[work] = calibrate(work);
        std::printf("%-9s unkilled: %.0f ms\n", name(work), static_cast<double>(spans[work]) / 1e6);
    }
    // After each kill, what was on disk: none, the document from before
    // (repair), a committed one, or anything else, which is a loss.
    std::map<std::string, int> outcomes;
    std::map<std::string, int> losses;
    int kills = 0;
    int missed = 0;
    int leftoverFiles = 0;
    int retriedStarts = 0;
    for (int round = 0; kills < count; ++round) {
        const Work work = works[round % std::size(works)];
        const QByteArray before = prepare(work, round / 3);
        const bool withChildren = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
        const qint64 delay = std::uniform_int_distribution<qint64>(0, spans[work] * 6 / 5)(random_);
        {
            Client client(probe());
            if (!client.started()) {
                std::fprintf(stderr, "cannot start %s\n", ORVEK_IDENTITY_LOAD_PROBE);
                return 1;
            }
            sleepNs(delay - client.elapsedNs());
            if (client.ended()) {
                ++missed;
                continue;
            }
            client.kill(withChildren);
            client.waitForGroup();
        }
        ++kills;

        const QByteArray after = fileBytes(document_);
        const bool exists = QFileInfo::exists(document_);
        const std::optional<Json> committed = exists ? usableDocument(after) : std::nullopt;
        const std::string state = !exists                                   ? "no document"
                                  : committed                               ? "committed document"
                                  : work == Work::repair && after == before ? "document from before"
                                                                            : "damaged document";
        leftoverFiles += leftovers();

        // A start that fails (a session query past its 5 s on a loaded
        // machine) is tried again, as "Повторить" does; only one that keeps
        // failing is a loss.
        Client next(probe({"--retries", "2"}));
        const int exitCode = next.wait(kStartLimitMs * 3);
        next.waitForGroup();
        const std::vector<std::string> printed = next.output();
        retriedStarts += printed.size() == 2 && printed[1] != "loads 1";
        const std::optional<Json> stored = usableDocument(fileBytes(document_));
        const std::string loaded = printed.empty() ? std::string() : printed.front();
        std::string loss;
        if (state == "damaged document") {
            loss = state;
        } else if (exitCode != 0) {
            loss = "next start failed";
        } else if (!stored || (*stored)["device_id"] != loaded) {
            loss = "next start does not use the stored identity";
        } else if (committed && fileBytes(document_) != after) {
            loss = "stored identity replaced";
        } else if (work == Work::migration && loaded != std::string(kLegacyId) + "-rds-1") {
            loss = "legacy identifier not carried over";
        } else if (legacyKeysLeft()) {
            loss = "legacy keys left";
        }
        const std::string kind =
            std::string(name(work)) + (withChildren ? ", with PowerShell: " : ", alone: ") + state;
        ++outcomes[kind];
        if (!loss.empty()) {
            ++losses[loss];
            std::printf("LOSS after kill %d (%s, %.1f ms): %s\n", kills, kind.c_str(),
                        static_cast<double>(delay) / 1e6, loss.c_str());
        }
    }
    std::printf("\nkills: %d (and %d runs that ended before their kill)\n", kills, missed);
    std::printf("outcomes after the kill (work, what was killed: what was on disk):\n");
    for (const auto& [kind, times] : outcomes) {
        std::printf("  %5d  %s\n", times, kind.c_str());
    }
    std::printf("staging or backup files left by killed runs: %d\n", leftoverFiles);
    std::printf("next starts that failed at first and loaded when tried again: %d\n",
                retriedStarts);
    int lost = 0;
    for (const auto& [loss, times] : losses) {
        std::printf("loss: %5d  %s\n", times, loss.c_str());
        lost += times;
    }
    std::printf("losses: %d\n", lost);
    return lost == 0 ? 0 : 1;
}

int Harness::race(int rounds) {
    int failures = 0;
    int retried = 0;
    int mostLoads = 1;
    for (int round = 0; round < rounds; ++round) {
        prepare(Work::creation, round);
        Client first(probe({"--retries", "100"}));
        Client second(probe({"--retries", "100"}));
        const int firstCode = first.wait(kStartLimitMs);
        const int secondCode = second.wait(kStartLimitMs);
        first.waitForGroup();
        second.waitForGroup();
        const std::vector<std::string> a = first.output();
        const std::vector<std::string> b = second.output();
        const std::optional<Json> stored = usableDocument(fileBytes(document_));
        const bool agreed = firstCode == 0 && secondCode == 0 && a.size() == 2 && b.size() == 2 &&
                            stored && a[0] == b[0] && (*stored)["device_id"] == a[0];
        if (!agreed) {
            ++failures;
            std::printf("round %d: exit %d and %d, identities '%s' and '%s'\n", round, firstCode,
                        secondCode, a.empty() ? "" : a[0].c_str(), b.empty() ? "" : b[0].c_str());
            continue;
        }
        const int loads = std::max(std::stoi(a[1].substr(6)), std::stoi(b[1].substr(6)));
        retried += loads > 1;
        mostLoads = std::max(mostLoads, loads);
    }
    std::printf("rounds: %d, ended with one identity that both use: %d\n", rounds,
                rounds - failures);
    std::printf("rounds where a start found the lock held and tried again: %d (most loads: %d)\n",
                retried, mostLoads);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Its lines show as they come when written to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    const int count = arguments.value(2).toInt();
    const unsigned seed =
        arguments.size() > 3 ? arguments.value(3).toUInt() : std::random_device()();
    if ((mode != "kills" && mode != "race") || count < 1) {
        std::fprintf(stderr, "usage: identity_endurance kills|race N [SEED]\n");
        return 2;
    }
    // The clients' notes on replacing a document would fill the report.
    qputenv("QT_LOGGING_RULES", "orvek.identity.info=false");
    // Killed clients' PowerShell processes come back here to be reaped.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    Harness harness(seed);
    if (!harness.valid()) {
        std::fprintf(stderr, "no stand-in Windows tree\n");
        return 1;
    }
    std::printf("seed %u\n", seed);
    return mode == "kills" ? harness.kills(count) : harness.race(count);
}
