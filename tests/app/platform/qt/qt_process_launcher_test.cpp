/*
 * Tests QtProcessLauncher by running /bin/sh scripts as child processes and checking output
 * streaming, standard input, exit codes, deadlines, kills and close. startShell sends every output
 * chunk into chunks_ and returns keepRunning_, so a test can make the output handler refuse
 * output. Each wait takes a QDeadlineTimer built by in(). A wait that ends without an exit code
 * yields nullopt.
 */
#include "platform/qt/qt_process_launcher.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

#include "run_task.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;

QDeadlineTimer in(std::chrono::milliseconds limit) {
    return QDeadlineTimer(limit);
}

class QtProcessLauncherTest : public testing::Test {
protected:
    // Runs a shell script; the program path is Windows text, as the
    // application gives it.
    std::unique_ptr<ChildProcess> startShell(const QString& script) {
        // This start succeeds only if the launcher turns the backslashed "\\bin\\sh" into a path
        // this system can run.
        return runTask(launcher_.start(
            "\\bin\\sh", {"-c", script},
            [this](const QByteArray& chunk) {
                chunks_.append(chunk);
                // Returning false refuses further output, and the launcher then kills the child,
                // as HandlerRefusingOutputKillsAtOnce shows.
                return keepRunning_;
            },
            in(5s)));
    }

    QtProcessLauncher launcher_;
    QByteArrayList chunks_;
    bool keepRunning_ = true;
};

TEST_F(QtProcessLauncherTest, StreamsOutputAndReportsTheExitCode) {
    auto child = startShell("printf first; sleep 0.2; printf second; exit 3");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(runTask(child->waitForExit(in(5s))), 3);
    EXPECT_EQ(chunks_.join(), "firstsecond");
    // The 0.2 s sleep between the two printf calls keeps their output apart, so each piece must
    // reach the handler as its own chunk.
    EXPECT_GE(chunks_.size(), 2) << "output arrives as it is written";
}

TEST_F(QtProcessLauncherTest, WritesAndClosesStandardInput) {
    auto child = startShell("cat");
    ASSERT_NE(child, nullptr);
    const QByteArray input(200'000, 'x');  // more than a pipe holds
    EXPECT_TRUE(runTask(child->write(input, in(5s))));
    // cat echoes what it reads and exits 0 only once closeInput ends its input, so the joined
    // output must equal all 200,000 bytes.
    EXPECT_TRUE(runTask(child->closeInput(in(5s))));
    EXPECT_EQ(runTask(child->waitForExit(in(5s))), 0);
    EXPECT_EQ(chunks_.join(), input);
}

TEST_F(QtProcessLauncherTest, ProgramThatDoesNotExistDoesNotStart) {
    // A program that does not exist gives nullptr instead of a child; an empty output handler is
    // accepted.
    EXPECT_EQ(runTask(launcher_.start("\\nonexistent\\program.exe", {}, {}, in(5s))), nullptr);
}

TEST_F(QtProcessLauncherTest, WaitsEndAtTheirDeadlineAndKillEnds) {
    auto child = startShell("sleep 30");
    ASSERT_NE(child, nullptr);
    QElapsedTimer elapsed;
    elapsed.start();
    // The wait returns nullopt at its 200 ms deadline and leaves the child running.
    EXPECT_EQ(runTask(child->waitForExit(in(200ms))), std::nullopt);
    EXPECT_GE(elapsed.elapsed(), 200);
    child->kill();
    EXPECT_EQ(runTask(child->waitForExit(in(5s))), std::nullopt) << "a killed process has no code";
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(3000));
}

TEST_F(QtProcessLauncherTest, HandlerRefusingOutputKillsAtOnce) {
    keepRunning_ = false;
    auto child = startShell("printf x; sleep 30");
    ASSERT_NE(child, nullptr);
    QElapsedTimer elapsed;
    elapsed.start();
    // The script would sleep 30 s, so ending well before the 10 s deadline shows that the refused
    // first chunk killed it.
    EXPECT_EQ(runTask(child->waitForExit(in(10s))), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(3000));
}

// A waiting coroutine learns of the close from the child's end; a child
// that already ended is left alone.
TEST_F(QtProcessLauncherTest, ClosingKillsWhatRunsAndStartsNothingMore) {
    auto ended = startShell("exit 4");
    ASSERT_NE(ended, nullptr);
    ASSERT_EQ(runTask(ended->waitForExit(in(5s))), 4);
    auto sleeping = startShell("sleep 30");
    ASSERT_NE(sleeping, nullptr);
    // This wait starts before close and must still end, with no exit code, once close kills the
    // sleeping child.
    QCoro::Task<std::optional<int>> exit = sleeping->waitForExit(in(10s));

    QElapsedTimer elapsed;
    elapsed.start();
    launcher_.close();
    EXPECT_EQ(runTask(std::move(exit)), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(2000));
    // After close the launcher starts no more children, even a script that would exit at once.
    EXPECT_EQ(startShell("exit 0"), nullptr);
}

}  // namespace
}  // namespace orvek
