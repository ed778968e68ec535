/*
 * Tests LocalIdentity end to end against windows_, whose PowerShell runs are recorded and whose
 * behaviour can be set per script, together with a real FilePreferenceStore and TaskScope. Each
 * test builds identities with newIdentity(), loads them with runTask, and then inspects the
 * per-session document under LOCALAPPDATA, its lock file, any leftovers in the session folder, the
 * recorded PowerShell runs and the preferences file. The cases cover creating and rereading the
 * protected document, sharing one load between callers, keeping a failure until
 * retrySecureIdentity(), replacing unusable documents while keeping unreadable ones, the lock,
 * staged replaces, and carrying over legacy preference keys.
 */
#include "identity/local_identity.h"

#include <QtCore/qtestsupport_core.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <thread>

#include "identity/identity_scripts.h"
#include "identity/local_identity_failure.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "test_files.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using test::fileBytes;
using test::runTask;
using test::ScopedVariable;
using test::StandInWindows;
using test::writeFile;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Every failing load in these tests must report exactly this message, whatever the cause.
const QString kFailure = QStringLiteral(
    "ORVEK Service не может безопасно создать идентификатор этого пользователя и RDS-сеанса на "
    "данном компьютере. Проверьте доступ к папке LOCALAPPDATA, разрешите запуск Windows "
    "PowerShell и работу DPAPI, затем нажмите «Повторить». Если ошибка сохраняется, обратитесь к "
    "системному администратору.");

// The pattern is anchored, so the whole text must match, not just a part of it.
bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)))
        .match(text)
        .hasMatch();
}

// Refuses every open, or every read, of one file, to this process and every
// other, for as long as it lives: the way antivirus or backup software holds
// a file on Windows. Tests run as root, and root reads a file whatever its
// mode bits, so a mode of 000 would refuse nothing; fanotify's permission
// events, answered "deny" by a thread of its own, refuse root too (they need
// the administrator capability, which is why root is needed here).
class FileRefusal {
public:
    // open denies opening the file. read lets it be opened but denies reading it.
    enum class Refused { open, read };

    FileRefusal(const QString& path, Refused refused) {
        // FAN_CLASS_CONTENT is needed to receive permission events. If any setup step fails, the
        // constructor returns without starting the thread, so active() reports false.
        fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
        const std::uint64_t events = refused == Refused::open ? FAN_OPEN_PERM : FAN_ACCESS_PERM;
        if (fanotify_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
            ::fanotify_mark(fanotify_, FAN_MARK_ADD, events, AT_FDCWD,
                            QFile::encodeName(path).constData()) != 0) {
            return;
        }
        // The thread captures this, which is one reason copying is deleted below.
        answerer_ = std::thread([this] { answer(); });
    }
    ~FileRefusal() {
        if (answerer_.joinable()) {
            // A byte on the stop pipe wakes the poll in answer(), so the thread can end and be
            // joined before the descriptors are closed.
            [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
            answerer_.join();
        }
        // Closing lets any event still waiting go through.
        for (const int fd : {fanotify_, stop_[0], stop_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    FileRefusal(const FileRefusal&) = delete;
    FileRefusal& operator=(const FileRefusal&) = delete;

    bool active() const { return answerer_.joinable(); }

private:
    void answer() const {
        // Waits on both the fanotify descriptor and the stop pipe with no timeout. A poll
        // interrupted by a signal is retried, and any other error ends the thread.
        pollfd waits[] = {{fanotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // The stop pipe is checked first, so a stop request ends the thread even when events
            // are pending. Those events go through once the descriptor closes.
            if (waits[1].revents != 0) {
                return;
            }
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t length = ::read(fanotify_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            // One read can hold several events. Each one is answered with FAN_DENY, and the file
            // descriptor that comes with it is closed.
            for (; length > 0 && FAN_EVENT_OK(event, length);
                 event = FAN_EVENT_NEXT(event, length)) {
                if (event->fd >= 0) {
                    const fanotify_response deny{event->fd, FAN_DENY};
                    [[maybe_unused]] const ssize_t sent = ::write(fanotify_, &deny, sizeof deny);
                    ::close(event->fd);
                }
            }
        }
    }

    int fanotify_ = -1;
    int stop_[2] = {-1, -1};
    std::thread answerer_;
};

class LocalIdentityTest : public testing::Test {
protected:
    // Every test needs the fixture's Windows environment to be ready, and SetUp stops the test
    // otherwise.
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }
    // Loads still running end before the services go.
    void TearDown() override { EXPECT_TRUE(tasks_.close(QDeadlineTimer(10s))); }

    // A new set of caches, as a new client process has.
    std::unique_ptr<LocalIdentity> newIdentity(LocalIdentityLimits limits = {}) {
        // Each call gives an identity with empty caches that shares the same services, so loads
        // within one test act like separate client processes working over the same files.
        return std::make_unique<LocalIdentity>(
            LocalIdentity::Services{launcher_, environment_, preferences_, tasks_}, limits);
    }

    // The identity is destroyed right after the load. Any tasks it started still run under tasks_,
    // which TearDown closes.
    LocalClientIdentity load(LocalIdentityLimits limits = {}) {
        return runTask(newIdentity(limits)->localClientIdentity());
    }

    // The failure's text; empty when the load succeeded.
    static QString failureOf(LocalIdentity& identity) {
        try {
            runTask(identity.localClientIdentity());
        } catch (const LocalIdentityFailure& failure) {
            return failure.message();
        }
        return {};
    }

    QString loadFailure(LocalIdentityLimits limits = {}) { return failureOf(*newIdentity(limits)); }

    QString sessionFolder(int session = 1) const {
        return windows_.variables()["LOCALAPPDATA"] + "/ORVEK Service/Sessions/" +
               QString::number(session);
    }
    QString documentPath(int session = 1) const {
        return sessionFolder(session) + "/client-identity-v1.json";
    }
    Json document(int session = 1) const {
        return Json::parse(fileBytes(documentPath(session)).toStdString());
    }

    // What the session folder holds besides the document and its lock.
    QStringList leftovers(int session = 1) const {
        // Tests expect this list to be empty after each load, so any staged file left behind shows
        // up here.
        QStringList names = QDir(sessionFolder(session)).entryList(QDir::Files);
        names.removeAll("client-identity-v1.json");
        names.removeAll("client-identity-v1.json.lock");
        return names;
    }

    // The session the next query reports is read from this file, so tests switch sessions by
    // rewriting it.
    void setSession(int session) const {
        writeFile(windows_.root() + "/.winstubs/session-id", QByteArray::number(session));
    }

    // PowerShell runs so far: the session query, or a wrapper run of the
    // script that holds the text.
    int runs(const char* scriptText) const {
        int count = 0;
        for (const auto& call : windows_.calls()) {
            // Only the last argument of each recorded call is searched, so text elsewhere on a
            // command line is not counted.
            const std::string last = call["arguments"].back().get<std::string>();
            count += last.find(scriptText) != std::string::npos;
        }
        return count;
    }
    int sessionQueries() const { return runs("GetCurrentProcess().SessionId"); }
    // Each Protect run makes one protected token, so this counts the tokens made so far.
    int protections() const { return runs("ProtectedData]::Protect("); }

    QString preferencesPath() const {
        // Backslashes become forward slashes so that writeFile and fileBytes can use the path.
        return FilePreferenceStore::userFilePath(environment_).replace('\\', '/');
    }
    void writePreferences(const Json& values) {
        writeFile(preferencesPath(), QByteArray::fromStdString(values.dump()));
        // Reloading makes the store's cached values match the file just written.
        runTask(preferences_.reload());
    }
    Json preferencesOnDisk() const {
        return Json::parse(fileBytes(preferencesPath()).toStdString());
    }

    StandInWindows windows_;
    TaskScope tasks_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    // Declared after environment_, because members are initialised in declaration order and this
    // one reads environment_.
    FilePreferenceStore preferences_{FilePreferenceStore::userFilePath(environment_)};
};

// A first load creates the document. A second identity with fresh caches must read the same values
// back, with no new Protect run and with the file bytes unchanged.
TEST_F(LocalIdentityTest, CreatesAProtectedDocumentOnceAndReadsItAfterwards) {
    const LocalClientIdentity created = load();
    // The device ID is "windows-", then 16 digits, then 16 URL-safe characters. The token is 43
    // URL-safe characters.
    EXPECT_TRUE(matches(created.deviceId, "windows-[0-9]{16}-[A-Za-z0-9_-]{16}"))
        << created.deviceId.toStdString();
    EXPECT_TRUE(matches(created.clientToken, "[A-Za-z0-9_-]{43}"));

    const QByteArray bytes = fileBytes(documentPath());
    const Json stored = Json::parse(bytes.toStdString());
    // Dumping the parsed value gives compact output, so equal bytes mean no spaces or line breaks
    // were written.
    EXPECT_EQ(bytes.toStdString(), stored.dump()) << "compact";
    std::vector<std::string> members;
    // Parsing with ordered_json keeps the file's member order, so the order of the stored members
    // is checked as part of the format.
    for (const auto& [key, value] : stored.items()) {
        members.push_back(key);
    }
    EXPECT_EQ(members,
              (std::vector<std::string>{"schema_version", "computer_name", "windows_session_id",
                                        "device_id", "client_token_dpapi"}));
    EXPECT_EQ(stored["schema_version"], 2);
    EXPECT_EQ(stored["computer_name"], windows_.variables()["COMPUTERNAME"].toStdString());
    EXPECT_EQ(stored["windows_session_id"], 1);
    EXPECT_EQ(stored["device_id"], created.deviceId.toStdString());
    EXPECT_FALSE(bytes.contains(created.clientToken.toUtf8())) << "the token in the clear";
    EXPECT_EQ(QFileInfo(documentPath() + ".lock").size(), 0);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    auto again = newIdentity();
    EXPECT_EQ(runTask(again->localClientIdentity()), created);
    EXPECT_EQ(runTask(again->deviceId()), created.deviceId);
    EXPECT_EQ(runTask(again->clientToken()), created.clientToken);
    EXPECT_EQ(runTask(again->clientHeaders()),
              (HttpHeaders{{"X-Client-Token", created.clientToken.toUtf8()}}));
    EXPECT_EQ(fileBytes(documentPath()), bytes) << "read, not rewritten";
    EXPECT_EQ(protections(), 1);
    // The clear-text token must not appear in any recorded PowerShell call, whether as an argument
    // or anywhere else in the record.
    for (const auto& call : windows_.calls()) {
        EXPECT_EQ(call.dump().find(created.clientToken.toStdString()), std::string::npos)
            << "the token on a command line";
    }
}

// Three calls started before any of them is awaited share one load, so there is one session query
// and one Protect run.
TEST_F(LocalIdentityTest, CallersShareOneLoadAndAFailureStaysUntilRetried) {
    auto identity = newIdentity();
    auto first = identity->localClientIdentity();
    auto second = identity->deviceId();
    auto third = identity->clientHeaders();
    const LocalClientIdentity loaded = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), loaded.deviceId);
    EXPECT_EQ(runTask(std::move(third)).front().second, loaded.clientToken.toUtf8());
    EXPECT_EQ(sessionQueries(), 1);
    EXPECT_EQ(protections(), 1);

    // A failing session query makes a fresh identity's load fail. Clearing the failure does not
    // help until retrySecureIdentity() is called.
    windows_.setBehaviour("powershell.exe.session", {{"exit_code", 1}});
    auto failing = newIdentity();
    EXPECT_EQ(failureOf(*failing), kFailure);
    // After a failed load, windowsSessionId() returns -1 instead of throwing.
    EXPECT_EQ(runTask(failing->windowsSessionId()), -1);
    windows_.setBehaviour("powershell.exe.session", Json::object());
    EXPECT_EQ(failureOf(*failing), kFailure) << "the failed load stays cached";
    // Two queries so far, one for each identity. The second failureOf reused the cached failure
    // without asking again.
    EXPECT_EQ(sessionQueries(), 2);

    failing->retrySecureIdentity();
    EXPECT_EQ(runTask(failing->localClientIdentity()), loaded);
    EXPECT_EQ(sessionQueries(), 3) << "the session is asked again after a retry";
}

// Sessions 3 and 5 get separate folders, documents, IDs and tokens. Switching back to 3 reads its
// document again.
TEST_F(LocalIdentityTest, EachSessionOfTheUserHasItsOwnIdentity) {
    setSession(3);
    const LocalClientIdentity third = load();
    setSession(5);
    const LocalClientIdentity fifth = load();
    EXPECT_NE(third.deviceId, fifth.deviceId);
    EXPECT_NE(third.clientToken, fifth.clientToken);
    EXPECT_EQ(document(3)["windows_session_id"], 3);
    EXPECT_EQ(document(5)["windows_session_id"], 5);
    setSession(3);
    EXPECT_EQ(load(), third);
}

TEST_F(LocalIdentityTest, NothingIsWrittenWithoutAUsableSessionOrFolder) {
    // Each case must fail with kFailure. Session 0 counts as unusable, and a query that hangs past
    // the limit counts as a failure.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"session 0", [this] { setSession(0); }},
        {"query fails",
         [this] {
             windows_.setBehaviour("powershell.exe.session", {{"exit_code", 1}});
         }},
        {"query hangs",
         [this] {
             windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 30000}});
         }},
    };
    LocalIdentityLimits limits;
    // A 500 ms query limit keeps the 30 s hanging case short.
    limits.sessionQuery.query = 500ms;
    for (const auto& [name, arrange] : cases) {
        arrange();
        EXPECT_EQ(loadFailure(limits), kFailure) << name;
    }
    {
        // A LOCALAPPDATA holding only a space counts as blank, even when the session query works.
        ScopedVariable localAppData("LOCALAPPDATA", QByteArray(" "));
        setSession(1);
        windows_.setBehaviour("powershell.exe.session", Json::object());
        EXPECT_EQ(loadFailure(), kFailure) << "LOCALAPPDATA blank";
    }
    // No case may create the ORVEK Service folder or make a token.
    EXPECT_FALSE(QFileInfo::exists(windows_.variables()["LOCALAPPDATA"] + "/ORVEK Service"));
    EXPECT_EQ(protections(), 0);
}

TEST_F(LocalIdentityTest, ADocumentOfAnotherComputerOrSessionIsReplaced) {
    const LocalClientIdentity original = load();
    const QByteArray originalBytes = fileBytes(documentPath());
    {
        ScopedVariable sameComputer("COMPUTERNAME",
                                    windows_.variables()["COMPUTERNAME"].toUpper().toUtf8());
        // An upper-cased computer name reuses the document, and the bytes are checked unchanged
        // below.
        EXPECT_EQ(load(), original) << "computer names are compared without case";
    }
    EXPECT_EQ(fileBytes(documentPath()), originalBytes);
    {
        // A different computer name makes the load write a new identity over the document.
        ScopedVariable otherComputer("COMPUTERNAME", "OTHER-PC");
        const LocalClientIdentity replaced = load();
        EXPECT_NE(replaced.deviceId, original.deviceId);
        EXPECT_EQ(document()["computer_name"], "OTHER-PC");
    }
    // These bytes still say windows_session_id 1 while being read as session 2, so the load must
    // replace them.
    writeFile(documentPath(2), originalBytes);  // still says session 1
    setSession(2);
    const LocalClientIdentity second = load();
    EXPECT_EQ(document(2)["windows_session_id"], 2);
    EXPECT_EQ(document(2)["device_id"], second.deviceId.toStdString());
    EXPECT_TRUE(leftovers(1).isEmpty());
    EXPECT_TRUE(leftovers(2).isEmpty());
}

TEST_F(LocalIdentityTest, ADocumentThatIsNotUsableHereIsReplaced) {
    load();
    const Json valid = document();
    const auto with = [&valid](const char* member, const Json& value) {
        Json changed = valid;
        changed[member] = value;
        return QByteArray::fromStdString(changed.dump());
    };
    const auto without = [&valid](const char* member) {
        Json changed = valid;
        changed.erase(member);
        return QByteArray::fromStdString(changed.dump());
    };
    const QByteArray validBytes = QByteArray::fromStdString(valid.dump());
    // Each entry is written over the document, and the next load must replace it with a fresh
    // valid one for session 1 and leave no staging file. The list covers unparsable bytes, wrong
    // top-level types, missing, blank or wrongly typed members, a file over the size limit, 60,000
    // unclosed brackets, and a 20,000-deep array in place of the device ID.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"not JSON", "client identity"},
        {"truncated", validBytes.left(validBytes.size() / 2)},
        {"an array", "[]"},
        {"null", "null"},
        {"a string", "\"text\""},
        {"invalid UTF-8", "{\"computer_name\":\"\xff\xfe\"}"},
        {"no device id", without("device_id")},
        {"blank device id", with("device_id", " ")},
        {"null device id", with("device_id", nullptr)},
        {"no token", without("client_token_dpapi")},
        {"no computer name", without("computer_name")},
        {"session as a fraction", with("windows_session_id", 1.5)},
        {"session as a boolean", with("windows_session_id", true)},
        {"session as an object", with("windows_session_id", Json{{"id", 1}})},
        {"no session", without("windows_session_id")},
        {"larger than any document", validBytes + QByteArray(70 * 1024, ' ')},
        {"deeply nested", QByteArray(60000, '[')},
        {"device id nested deeply",
         with("device_id", "x").replace("\"x\"", QByteArray(20000, '[') + QByteArray(20000, ']'))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(documentPath(), bytes);
        const LocalClientIdentity replaced = load();
        EXPECT_EQ(document()["device_id"], replaced.deviceId.toStdString());
        EXPECT_EQ(document()["windows_session_id"], 1);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// While FileRefusal denies access, the load fails, the document stays byte for byte and no new
// token is made, so an unreadable document is not treated as absent. Once the refusal ends and
// retrySecureIdentity() is called, the same identity loads again.
TEST_F(LocalIdentityTest, ADocumentThatCannotBeReadStaysAndLoadsOnceItCanBe) {
    const LocalClientIdentity created = load();
    const QByteArray bytes = fileBytes(documentPath());
    for (const auto refused : {FileRefusal::Refused::open, FileRefusal::Refused::read}) {
        SCOPED_TRACE(refused == FileRefusal::Refused::open ? "open refused" : "read refused");
        auto identity = newIdentity();
        {
            const FileRefusal refusal(documentPath(), refused);
            if (!refusal.active()) {
                // GTEST_SKIP here ends the whole test, not just this pass of the loop.
                GTEST_SKIP() << "no fanotify permission events here (they need root)";
            }
            EXPECT_EQ(failureOf(*identity), kFailure);
        }
        EXPECT_EQ(fileBytes(documentPath()), bytes) << "the document was replaced";
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_EQ(protections(), 1) << "no new token may be made";

        identity->retrySecureIdentity();
        EXPECT_EQ(runTask(identity->localClientIdentity()), created);
    }
}

// Each case keeps a valid document except for client_token_dpapi. A token that cannot be
// unprotected, or that unprotects to 31 characters, must fail the load and leave the file
// untouched.
TEST_F(LocalIdentityTest, ADocumentWhoseTokenDoesNotUnprotectIsNeverReplaced) {
    load();
    const Json valid = document();
    PowerShellRunner runner(launcher_, environment_);
    IdentityScripts scripts(runner);
    // Made by the same protect script, so the only thing wrong with this token is its length.
    const std::optional<QString> shortToken = runTask(scripts.protectClientToken(QString(31, 'x')));
    ASSERT_TRUE(shortToken);
    std::string damaged = valid["client_token_dpapi"].get<std::string>();
    // Character 10 is always changed, to 'A' or 'B', so the text still looks like base64 but no
    // longer matches.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';

    const struct {
        const char* name;
        Json token;
        const char* user;
    } cases[] = {
        {"another user's token", valid["client_token_dpapi"], "someone-else"},
        {"a damaged token", damaged, "customer"},
        {"not base64", "%%%%", "customer"},
        {"a number", 12345, "customer"},
        {"a token of 31 characters", shortToken->toStdString(), "customer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json changed = valid;
        changed["client_token_dpapi"] = c.token;
        const QByteArray bytes = QByteArray::fromStdString(changed.dump());
        writeFile(documentPath(), bytes);
        // USERNAME is set for each case. The first case reads a token protected while the user was
        // someone else.
        ScopedVariable user("USERNAME", QByteArray(c.user));
        EXPECT_EQ(loadFailure(), kFailure);
        EXPECT_EQ(fileBytes(documentPath()), bytes);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// flock holds the lock file from a separate process. The load must then fail quickly without
// waiting, write no document and make no token. After the lock is released the load succeeds, and
// the lock file remains.
TEST_F(LocalIdentityTest, ALockHeldByAnotherProcessFailsAtOnce) {
    ASSERT_TRUE(QDir().mkpath(sessionFolder()));
    QProcess holder;
    // Holds the lock until its standard input ends.
    holder.start("flock", {documentPath() + ".lock", "-c", "echo held; read _"});
    // Waiting for "held" ensures flock has the lock before the load starts.
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(loadFailure(), kFailure);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(3000)) << "it must not wait for the lock";
    EXPECT_FALSE(QFileInfo::exists(documentPath()));
    EXPECT_EQ(protections(), 0);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_NO_THROW(load());
    EXPECT_TRUE(QFileInfo::exists(documentPath() + ".lock")) << "the lock file stays";
}

TEST_F(LocalIdentityTest, AFailedReplaceLeavesTheOldDocumentAndNoStagingFile) {
    // A document for another computer, so every load tries to replace it.
    const QByteArray other =
        R"({"schema_version":2,"computer_name":"OTHER-PC","windows_session_id":1,)"
        R"("device_id":"windows-1-other","client_token_dpapi":"AAAA"})";
    // Each case breaks protection or the replace step, and the old document must survive with no
    // staging file left. The last case shows that an "ok" reply alone does not count as a replace.
    const struct {
        const char* name;
        const char* script;
        Json behaviour;
    } cases[] = {
        {"protection fails", "powershell.exe.protect", {{"exit_code", 1}}},
        {"replace fails", "powershell.exe.replace", {{"exit_code", 70}}},
        {"replace hangs", "powershell.exe.replace", {{"delay_ms", 30000}}},
        {"replace answers ok and does nothing", "powershell.exe.replace", {{"stdout", "ok"}}},
    };
    LocalIdentityLimits limits;
    // A 2 s PowerShell budget turns the 30 s hang into a quick failure.
    limits.powerShell.budget = 2s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(documentPath(), other);
        windows_.setBehaviour(c.script, c.behaviour);
        EXPECT_EQ(loadFailure(limits), kFailure);
        EXPECT_EQ(fileBytes(documentPath()), other);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        // The behaviour is reset so that the next case starts with working scripts.
        windows_.setBehaviour(c.script, Json::object());
    }
}

// Runs the load probe as a separate client whose replace hangs, then kills it during the replace.
// The old document must still be whole, with exactly one staged file holding the new document, and
// a later load must still succeed.
TEST_F(LocalIdentityTest, ACrashBetweenStagingAndReplaceLeavesTheOldDocumentWhole) {
    const QByteArray other =
        R"({"schema_version":2,"computer_name":"OTHER-PC","windows_session_id":1,)"
        R"("device_id":"windows-1-other","client_token_dpapi":"AAAA"})";
    writeFile(documentPath(), other);
    windows_.setBehaviour("powershell.exe.replace", {{"delay_ms", 30000}});
    QProcess client;
    client.start(QStringLiteral(ORVEK_IDENTITY_LOAD_PROBE), {});
    // Waits up to 20 s for the replace script to start, by which time the staged file exists.
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs("[IO.File]::Replace(") == 1; }, 20000));

    client.kill();
    ASSERT_TRUE(client.waitForFinished());
    // The replace script would sleep on.
    const nlohmann::json hung = windows_.calls().back();
    ::kill(static_cast<pid_t>(hung["pid"].get<qint64>()), SIGKILL);
    EXPECT_EQ(fileBytes(documentPath()), other);
    const QStringList staged = leftovers();
    ASSERT_EQ(staged.size(), 1);
    // The staged name ends in ".tmp-", then a number, then 16 digits.
    EXPECT_TRUE(matches(staged[0], R"(client-identity-v1\.json\.tmp-[0-9]+-[0-9]{16})"));
    const Json stagedDocument =
        Json::parse(fileBytes(sessionFolder() + '/' + staged[0]).toStdString());
    EXPECT_EQ(stagedDocument["computer_name"], windows_.variables()["COMPUTERNAME"].toStdString());

    windows_.setBehaviour("powershell.exe.replace", Json::object());
    const LocalClientIdentity recovered = load();
    EXPECT_EQ(document()["device_id"], recovered.deviceId.toStdString());
}

// Legacy preference keys tied to the computer name are tried before the unbound ones. A bound ID
// is used only when it is not blank and its token has 32 characters, and it is trimmed and given
// "-rds-" plus the session. Otherwise the unbound ID is taken, with the same suffix, if it matches
// this computer and its token has 32 characters. Failing both, a new ID is made. The legacy token
// is never reused.
TEST_F(LocalIdentityTest, ALegacyDeviceIdIsCarriedOverWithANewToken) {
    ScopedVariable computer("COMPUTERNAME", "ORVEK-PC");
    setSession(3);
    const std::string token32(32, 't');
    const std::string token31(31, 't');
    const std::string unbound = "windows-1600000000000000-51864295";
    const struct {
        const char* name;
        Json preferences;
        const char* deviceId;  // null: a new one
    } cases[] = {
        {"bound keys first",
         {{"device_id_v2_machine_b3J2ZWstcGM", " bound-id "},
          {"client_access_token_v1_machine_b3J2ZWstcGM", token32},
          {"device_id", unbound},
          {"client_access_token_v1", token32}},
         "bound-id-rds-3"},
        {"a bound token of 31 characters",
         {{"device_id_v2_machine_b3J2ZWstcGM", "bound-id"},
          {"client_access_token_v1_machine_b3J2ZWstcGM", token31},
          {"device_id", unbound},
          {"client_access_token_v1", token32}},
         "windows-1600000000000000-51864295-rds-3"},
        {"a blank bound id",
         {{"device_id_v2_machine_b3J2ZWstcGM", "  "},
          {"client_access_token_v1_machine_b3J2ZWstcGM", token32},
          {"device_id", unbound},
          {"client_access_token_v1", token32}},
         "windows-1600000000000000-51864295-rds-3"},
        {"an unbound token of 31 characters",
         {{"device_id", unbound}, {"client_access_token_v1", token31}},
         nullptr},
        {"an unbound id of another computer",
         {{"device_id", "windows-1600000000000000-50909256"}, {"client_access_token_v1", token32}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the session folder makes each case build its document from the preferences.
        ASSERT_TRUE(QDir(sessionFolder(3)).removeRecursively());
        Json preferences = c.preferences;
        preferences["phone"] = "+77011234567";
        writePreferences(preferences);

        const LocalClientIdentity loaded = load();
        if (c.deviceId != nullptr) {
            EXPECT_EQ(loaded.deviceId, QString(c.deviceId));
        } else {
            EXPECT_TRUE(loaded.deviceId.startsWith("windows-"));
            EXPECT_FALSE(loaded.deviceId.endsWith("-rds-3"));
        }
        EXPECT_EQ(loaded.clientToken.size(), 43) << "never the legacy token";
        // Only "phone" may be left, so every legacy key must be removed after the load.
        EXPECT_EQ(preferencesOnDisk(), Json({{"phone", "+77011234567"}}));
    }
}

// Legacy keys are removed after each load, even when the document already exists. If the store
// cannot save its file, the load fails but the document is kept.
TEST_F(LocalIdentityTest, LegacyKeysGoAfterEveryLoadAndMustBeGone) {
    const LocalClientIdentity created = load();
    const Json legacy = {
        {"device_id", "old"}, {"client_access_token_v1", "old-token"}, {"phone", "+77011234567"}};
    writePreferences(legacy);
    EXPECT_EQ(load(), created);
    EXPECT_EQ(preferencesOnDisk(), Json({{"phone", "+77011234567"}}));

    // The store still holds the keys, but can no longer write its file.
    writePreferences(legacy);
    const QString folder = QFileInfo(preferencesPath()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A file where the folder should be makes the store's write fail.
    writeFile(folder, "not a folder");
    EXPECT_EQ(loadFailure(), kFailure);
    EXPECT_EQ(document()["device_id"], created.deviceId.toStdString()) << "the document stays";
}

}  // namespace
}  // namespace orvek
