/*
 * Tests PowerShellRunner against StandInWindows, which records each launched process's program,
 * arguments and pid and can be told how to behave. Each run builds a fresh runner over the shared
 * Qt launcher and environment, drives its coroutine to completion with runTask, and then checks
 * the result together with the recorded calls. The cases cover input passed through standard input
 * rather than the command line, trimming, input and output size limits, failures reported as
 * nullopt, checks on SystemRoot, and killing the process on bad output, too much output or a
 * time-out.
 */
#include "platform/powershell_runner.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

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

// Scripts for the stand-in, one statement per line.
QString lines(std::initializer_list<const char*> statements) {
    QStringList result;
    for (const char* statement : statements) {
        result.append(QString::fromUtf8(statement));
    }
    // Joined with newlines and no trailing one, so each statement runs on its own line.
    return result.join(u'\n');
}

// The brackets make empty or trimmed input visible: empty input yields "[]" instead of blank
// output, which would count as a failure.
const QString kEcho = lines({"[Console]::Out.Write('[')", "[Console]::Out.Write($orvekInputText)",
                             "[Console]::Out.Write(']')"});

class PowerShellRunnerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    std::optional<QString> run(const QString& script, const QString& input,
                               PowerShellLimits limits = {}) {
        // A new runner per call lets each run use its own limits, while the recorded calls build
        // up across runs.
        PowerShellRunner runner(launcher_, environment_, limits);
        return runTask(runner.runPowerShellWithInput(script, input));
    }

    // The one stand-in's process; 0 (this process group, which exists) when
    // there was not exactly one, so that a check for its end fails.
    qint64 onlyCallPid() const {
        const auto calls = windows_.calls();
        EXPECT_EQ(calls.size(), 1u);
        return calls.size() == 1 ? calls.front()["pid"].get<qint64>() : 0;
    }

    StandInWindows windows_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
};

TEST_F(PowerShellRunnerTest, InputGoesThroughStandardInputAndOutputComesBackTrimmed) {
    const QString script =
        lines({"[Console]::Out.Write(' ')", "[Console]::Out.Write($orvekInputText)",
               "[Console]::Out.Write('  ')"});
    // Both the padding spaces are trimmed, and Cyrillic and emoji survive the trip through stdin
    // and stdout.
    EXPECT_EQ(run(script, "Сәлем, it's 🙂"), QString("Сәлем, it's 🙂"));

    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["program"], "powershell.exe");
    const auto& arguments = calls[0]["arguments"];
    ASSERT_EQ(arguments.size(), 7u);
    EXPECT_EQ(arguments[5], "-Command");
    // The whole argument list is dumped as JSON and searched for the input text, so the input must
    // not appear anywhere on the command line.
    EXPECT_EQ(arguments.dump().find("Сәлем"), std::string::npos) << "input on the command line";
}

TEST_F(PowerShellRunnerTest, InputLimitIsCheckedBeforeAnythingStarts) {
    const QString largest = QString(32768, u'Ж');  // 65536 UTF-8 bytes
    EXPECT_EQ(run(kEcho, largest), '[' + largest + ']');
    // The input exactly at the limit is accepted and starts one process.
    EXPECT_EQ(windows_.calls().size(), 1u);

    // One extra byte over the limit is refused, and the call count stays at one.
    EXPECT_EQ(run(kEcho, largest + 'x'), std::nullopt);
    EXPECT_EQ(windows_.calls().size(), 1u) << "no second process may start";
}

TEST_F(PowerShellRunnerTest, EmptyInputIsAnEmptyLine) {
    EXPECT_EQ(run(kEcho, ""), QString("[]"));
}

TEST_F(PowerShellRunnerTest, FailedRunsGiveNone) {
    const std::pair<const char*, QString> cases[] = {
        {"blank output", lines({"[Console]::Out.Write('  ')"})},
        {"no output", lines({"Start-Sleep -Milliseconds 1"})},
        {"output, then an error", lines({"[Console]::Out.Write('ok')", "throw 'failed'"})},
        {"unknown script", lines({"Get-Content secrets.txt"})},
        {"cut-off UTF-8 at the end",
         lines({"[Console]::OpenStandardOutput().Write([byte[]](0x41,0xD0), 0, 2)"})},
    };
    // Each case must give nullopt; its name is printed if it does not.
    for (const auto& [name, script] : cases) {
        EXPECT_EQ(run(script, "input"), std::nullopt) << name;
    }
}

TEST_F(PowerShellRunnerTest, NonZeroExitGivesNoneEvenWithOutput) {
    windows_.setBehaviour("powershell.exe", {{"stdout", "valid"}, {"exit_code", 1}});
    EXPECT_EQ(run(kEcho, "input"), std::nullopt);
}

TEST_F(PowerShellRunnerTest, UnusableSystemRootGivesNoneWithoutStarting) {
    // The values are missing, empty, whitespace only, and the real root followed by a stray quote.
    const std::optional<QByteArray> values[] = {std::nullopt, QByteArray(""), QByteArray(" \t "),
                                                windows_.variables()["SystemRoot"].toUtf8() + '"'};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(missing)").toStdString());
        ScopedVariable systemRoot("SystemRoot", value);
        EXPECT_EQ(run(kEcho, "input"), std::nullopt);
    }
    // None of the four values may start a process.
    EXPECT_TRUE(windows_.calls().empty());
}

TEST_F(PowerShellRunnerTest, PathIsUnderSystemRoot) {
    // The surrounding spaces are trimmed before System32 and the rest of the path are appended.
    ScopedVariable systemRoot("SystemRoot", QByteArray(" C:\\Windows "));
    PowerShellRunner runner(launcher_, environment_);
    EXPECT_EQ(runner.windowsPowerShellPath(),
              QString("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
}

TEST_F(PowerShellRunnerTest, InvalidUtf8OutputKillsTheProcessAtOnce) {
    // The sleep would keep the process alive for 30 s, so only an early kill can meet the 5 s
    // bound below.
    const QString script =
        lines({"[Console]::OpenStandardOutput().Write([byte[]](0x6F,0x6B,0xC3,0x28), 0, 4)",
               "Start-Sleep -Seconds 30"});
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run(script, "input"), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(5000));
    EXPECT_FALSE(StandInWindows::processExists(onlyCallPid()));
}

TEST_F(PowerShellRunnerTest, OutputUpToOneMebibyteIsTakenMoreKillsTheProcessAtOnce) {
    // 16 echoes of the largest input write exactly 1 MiB; a 17th is too much.
    const QString input(PowerShellRunner::kMaxInputBytes, u'x');
    const auto echoes = [](int count, const QString& then) {
        QStringList script(count, QStringLiteral("[Console]::Out.Write($orvekInputText)"));
        script.append(then);
        return script.join(u'\n');
    };
    // 16 × 65536 one-byte characters = 1,048,576, exactly at the output limit.
    const std::optional<QString> largest = run(echoes(16, {}), input);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 1024 * 1024);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run(echoes(17, "Start-Sleep -Seconds 30"), input), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(5000));
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 2u);
    // The second call is the 17-echo run, whose process must be gone.
    EXPECT_FALSE(StandInWindows::processExists(calls[1]["pid"].get<qint64>()));
}

TEST_F(PowerShellRunnerTest, TimeOutKillsTheProcess) {
    // Time enough for the stand-in to start and record its call on a busy
    // machine, far below its 30 s.
    PowerShellLimits limits;
    limits.budget = 3000ms;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(
        run(lines({"[Console]::Out.Write('late')", "Start-Sleep -Seconds 30"}), "input", limits),
        std::nullopt);
    // At least the full budget must pass, so the run was ended by the time-out and not by anything
    // earlier.
    EXPECT_GE(elapsed.elapsed(), 3000);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(8000));
    EXPECT_FALSE(StandInWindows::processExists(onlyCallPid()));
}

TEST_F(PowerShellRunnerTest, InputThatCannotBeDeliveredInTimeTimesOut) {
    // The largest input's line is more than a pipe holds, and the stand-in
    // waits before it reads: the write itself runs out of budget.
    windows_.setBehaviour("powershell.exe", {{"delay_ms", 30000}});
    PowerShellLimits limits;
    limits.budget = 3000ms;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(run(kEcho, QString(65536, u'x'), limits), std::nullopt);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(8000));
    EXPECT_FALSE(StandInWindows::processExists(onlyCallPid()));
}

}  // namespace
}  // namespace orvek
