/*
 * Tests queryWindowsSessionId, which starts Windows PowerShell to print the current process's
 * session number and parses the output. The fixture finds the PowerShell path through
 * PowerShellRunner inside a StandInWindows tree. The tree records each call and takes programmed
 * behaviours, so the tests can check the exact arguments, the parsing rules, the kill when the
 * time limit is reached, and that no other powershell.exe is ever started.
 */
#include "identity/windows_session.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/powershell_runner.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using test::runTask;
using test::ScopedVariable;
using test::StandInWindows;
using namespace std::chrono_literals;

class WindowsSessionTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    // Builds a fresh runner for each query and runs the query to completion within the limit. It
    // returns the session number, or -1.
    int query(std::chrono::milliseconds limit = 5s) {
        const PowerShellRunner runner(launcher_, environment_);
        return runTask(queryWindowsSessionId(launcher_, runner.windowsPowerShellPath(), {limit}));
    }

    StandInWindows windows_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
};

// The tree's default answer is session 1, and the query makes exactly one call with these
// arguments.
TEST_F(WindowsSessionTest, ReadsTheNumberPowerShellPrints) {
    EXPECT_EQ(query(), 1) << "the tree's default session";
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["arguments"],
              nlohmann::json::array(
                  {"-NoLogo", "-NoProfile", "-NonInteractive", "-Command",
                   "[Console]::Out.Write([System.Diagnostics.Process]::GetCurrentProcess()"
                   ".SessionId)"}));

    // Writing a number to the tree's .winstubs/session-id changes what its powershell prints, so
    // the next query reads 7.
    QFile sessionFile(windows_.root() + "/.winstubs/session-id");
    ASSERT_TRUE(sessionFile.open(QIODevice::WriteOnly));
    sessionFile.write("7");
    sessionFile.close();
    EXPECT_EQ(query(), 7);
}

// Surrounding whitespace and CRLF are trimmed, so " 12\r\n" gives 12. A minus sign, letters, empty
// output, a fraction, a number beyond int such as 99999999999, 4096 digits, or a nonzero exit code
// even with valid output all give -1.
TEST_F(WindowsSessionTest, AnythingButANonNegativeNumberIsMinusOne) {
    const std::pair<nlohmann::json, int> cases[] = {
        {{{"stdout", "0"}}, 0},
        {{{"stdout", " 12\r\n"}}, 12},
        {{{"stdout", "-3"}}, -1},
        {{{"stdout", "abc"}}, -1},
        {{{"stdout", ""}}, -1},
        {{{"stdout", "1.5"}}, -1},
        {{{"stdout", "99999999999"}}, -1},
        {{{"stdout", std::string(4096, '1')}}, -1},
        {{{"stdout", "1"}, {"exit_code", 1}}, -1},
    };
    for (const auto& [behaviour, expected] : cases) {
        // Sets the output and exit code of the session query for the queries that follow.
        windows_.setBehaviour("powershell.exe.session", behaviour);
        EXPECT_EQ(query(), expected) << behaviour.dump();
    }
}

TEST_F(WindowsSessionTest, APowerShellThatHangsIsKilledAtTheLimit) {
    // The tree's powershell waits 30 s before answering, so only the 3 s query limit can end the
    // call.
    windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 30000}});
    QElapsedTimer elapsed;
    elapsed.start();
    // Time enough for the stand-in to start and record its call on a busy
    // machine, far below its 30 s.
    EXPECT_EQ(query(3000ms), -1);
    // Ending well under 6 s shows the query returned at its limit instead of waiting for the
    // process.
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(6000));
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The recorded process id must no longer exist, which shows the hung process was killed rather
    // than left behind.
    EXPECT_FALSE(StandInWindows::processExists(calls[0]["pid"].get<qint64>()));
}

// A script named powershell.exe that would print 4 is put in the working folder and at the front
// of PATH. The query must still answer 1 from the tree's own executable.
TEST_F(WindowsSessionTest, APowerShellPlantedInTheWorkingFolderIsNeverRun) {
    QTemporaryDir planted;
    const QString fake = planted.filePath("powershell.exe");
    QFile script(fake);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf 4\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString oldFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(planted.path()));
    // PATH entries are joined with ':' on the host that runs this test.
    ScopedVariable path("PATH", planted.path().toUtf8() + ':' + qgetenv("PATH"));

    EXPECT_EQ(query(), 1) << "the tree's powershell.exe, not the planted one";
    {
        // With SystemRoot unset the query gives -1 instead of searching PATH or the working
        // folder, so the planted script still never runs.
        ScopedVariable systemRoot("SystemRoot", std::nullopt);
        EXPECT_EQ(query(), -1) << "no fallback to the search order";
    }
    // Only the first query started the tree's powershell; the query without SystemRoot started
    // nothing.
    EXPECT_EQ(windows_.calls().size(), 1u);
    QDir::setCurrent(oldFolder);
}

}  // namespace
}  // namespace orvek
