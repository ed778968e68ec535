/*
 * Runs the built host program as a child process against the test application and checks its exit
 * codes, its startup log and the events the application writes to a file. SetUp copies the host
 * and the library into a fresh install folder. start then launches the host with an environment
 * that points into temporary folders, and TearDown kills whatever still runs. Events and the log
 * are read back from disk while processes run, with waits of up to kWaitMs.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "event_file.h"

namespace {

// An upper bound only: each wait returns as soon as its condition holds.
constexpr int kWaitMs = 20000;

// A copy of the program in its own folder with the test application as
// data/app.so, and a session of its own: LOCALAPPDATA and the runtime folder
// point into a temporary folder.
class HostProcessTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString program = temp.filePath("install/ORVEK_Service");
    QString localAppData = temp.filePath("LocalAppData");
    QString runtimeFolder = temp.filePath("runtime");
    QString eventsPath = temp.filePath("events.txt");
    std::vector<std::unique_ptr<QProcess>> processes;

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(localAppData));
        ASSERT_TRUE(QDir().mkpath(runtimeFolder));
        // Owner-only permissions, as a per-user runtime directory is expected to have.
        QFile::setPermissions(runtimeFolder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        install(temp.filePath("install"));
    }

    void TearDown() override {
        for (auto& process : processes) {
            // Kill, then wait, so that no host outlives the test or the temporary folder it writes
            // into.
            process->kill();
            process->waitForFinished();
        }
    }

    static void install(const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder + "/data"));
        ASSERT_TRUE(QFile::copy(ORVEK_HOST_PATH, folder + "/ORVEK_Service"));
        ASSERT_TRUE(QFile::copy(ORVEK_TEST_APP_PATH, folder + "/data/app.so"));
    }

    QProcess& start(const QString& path, const QStringList& arguments = {},
                    const QString& extraVariable = {}) {
        auto process = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        // offscreen lets the window open with no display. The other variables move the log, the
        // runtime folder and the event file into the temporary folder.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LOCALAPPDATA", localAppData);
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        environment.insert("ORVEK_TEST_APP_EVENTS", eventsPath);
        if (!extraVariable.isEmpty()) {
            // When given, the extra variable is set to 1 as a switch, such as ORVEK_TEST_APP_HIDE
            // making the first instance hide its window.
            environment.insert(extraVariable, "1");
        }
        process->setProcessEnvironment(environment);
        // ForwardedChannels sends the child's output into the test's own output.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(path, arguments);
        processes.push_back(std::move(process));
        // The returned reference stays valid as the vector grows, because each QProcess lives
        // behind its own unique_ptr.
        return *processes.back();
    }

    // Ends normally with the exit code.
    static int exitCodeOf(QProcess& process) {
        // These are only expectations, so after a timeout an exit code is still returned and the
        // test goes on.
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    QStringList events() const { return orvek::engine::testing::readEvents(eventsPath); }

    bool waitForEvent(const QString& event, int count = 1) {
        // Counts exact matches, so a count of 2 needs the same event written twice.
        return QTest::qWaitFor([&] { return events().count(event) >= count; }, kWaitMs);
    }

    // The texts of the startup log; every line must have the log's format.
    QStringList logTexts() const {
        QFile file(localAppData + "/ORVEK Service/startup.log");
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Splitting on LF leaves the CR of each CR LF ending in place, which the pattern's \r$
        // requires. Capture 1 is the text after the timestamp.
        static const QRegularExpression line(
            R"(^\[\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2}\] (.+)\r$)");
        QStringList texts;
        for (const QString& text :
             QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const auto match = line.match(text);
            EXPECT_TRUE(match.hasMatch()) << text.toStdString();
            texts.append(match.captured(1));
        }
        return texts;
    }
};

TEST_F(HostProcessTest, NormalRunLogsEachStepAndEndsCleanlyOnAQuitRequest) {
    QProcess& host = start(program, {"--from-test"});
    ASSERT_TRUE(waitForEvent("post-frame visible=1"));
    // The first event comes from the application's entry point: the window not yet visible, and
    // the host's own arguments passed through.
    EXPECT_EQ(events().first(), "entry visible=0 facilities=11 arguments=--from-test");

    host.terminate();  // SIGTERM: another process asks the host to quit
    EXPECT_EQ(exitCodeOf(host), 0);
    // Each step of a normal run leaves one line, ending in exit once the terminate request is
    // honoured.
    EXPECT_EQ(logTexts(), (QStringList{"start", "mutex acquired", "engine project created",
                                       "window created", "exit"}));
    // The application is torn down before the process ends.
    EXPECT_EQ(events().last(), "app destroyed");
}

TEST_F(HostProcessTest, SecondStartShowsTheRunningWindowAndEnds) {
    // The first instance shows its window and then hides it, so the second start's request is the
    // second window shown event.
    QProcess& first = start(program, {}, "ORVEK_TEST_APP_HIDE");
    ASSERT_TRUE(waitForEvent("window hidden"));

    // The second start finds the running instance and exits 0 without creating a window, so the
    // log stops at existing instance detected.
    EXPECT_EQ(exitCodeOf(start(program)), 0);
    EXPECT_TRUE(waitForEvent("window shown", 2));
    EXPECT_EQ(logTexts(), (QStringList{"start", "mutex acquired", "engine project created",
                                       "window created", "start", "existing instance detected"}));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(HostProcessTest, ApplicationThatDoesNotLoadEndsTheHostWithExitCode1) {
    const QString app = temp.filePath("install/data/app.so");
    // The null array means the library file is absent, and the second round writes a file that is
    // not a library.
    for (const QByteArray& content : {QByteArray(), QByteArray("not a library")}) {
        QFile::remove(app);
        // The log is removed each round, so logTexts sees only the current run.
        QFile::remove(localAppData + "/ORVEK Service/startup.log");
        if (!content.isNull()) {
            QFile file(app);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        EXPECT_EQ(exitCodeOf(start(program)), 1);
        EXPECT_EQ(logTexts(), (QStringList{"start", "mutex acquired", "engine project created",
                                           "window.Create failed"}));
    }
    // The application never ran in either round, so the event file was never written.
    EXPECT_TRUE(events().isEmpty());
}

}  // namespace
