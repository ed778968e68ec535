/*
 * Exercises RustDeskAgent against a StandInWindows tree, where the ORVEK_WINSTUB executable,
 * linked in as RustDesk.exe, answers --get-id from files under .winstubs or from setBehaviour
 * settings. The fixture gives the agent a real QtProcessLauncher and QtEnvironment, so every
 * lookup follows the tree's ProgramFiles, ProgramFiles(x86) and ProgramData variables. Each agent
 * coroutine is driven to its end by runTask. windows_.calls() then shows which program ran, with
 * which arguments and pid. Live reads, the readiness file and the combined registered ID are
 * checked apart first and then together.
 */
#include "remote/rustdesk_agent.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/windows_path.h"
#include "run_task.h"
#include "rustdesk_setup.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "test_files.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ScopedVariable;
using test::StandInWindows;
using test::writeFile;

// The ID as a number, which the agent takes as well.
const QByteArray kCompleteSetup =
    QByteArray::fromStdString(test::completeRustDeskSetup("rd.orvek.test", 555666777).dump());

// Finishes at once with the given value, so a RustDeskServerCheck can return a ready QCoro task.
QCoro::Task<bool> answer(bool known) {
    co_return known;
}

// The agent against a stand-in tree with the installed stand-in RustDesk,
// whose ID is 123456789 until a test changes it.
class RustDeskAgentTest : public testing::Test {
protected:
    // Every test needs the tree to exist, and stopping here keeps a broken setup from showing up
    // as unrelated failures.
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    QString variable(const char* name) const { return windows_.variables()[name]; }
    // A backslash path as Windows gives it; toNativePath turns it into a host path before QFile
    // touches it.
    QString installedAgent() const { return variable("ProgramFiles") + "\\RustDesk\\RustDesk.exe"; }
    QString readinessFile() const {
        // Used as it is by writeFile, QDir and mkfifo below, with no toNativePath.
        return variable("ProgramData") + "/ORVEK Service/rustdesk-ready.json";
    }
    // Files that the installed program reads to answer --get-id. Both are written on each call, so
    // a case never inherits the error output of the case before it.
    void setAgentAnswer(const QByteArray& output, const QByteArray& errorOutput = {}) const {
        writeFile(windows_.root() + "/.winstubs/rustdesk-id", output);
        writeFile(windows_.root() + "/.winstubs/rustdesk-id.stderr", errorOutput);
    }
    // Deleting the link leaves no candidate under ProgramFiles, which lets a test reach the x86
    // folder or the empty result.
    void uninstallAgent() const { QFile::remove(toNativePath(installedAgent())); }

    // From the installed agent, or the given one.
    std::optional<QString> readLive() { return runTask(agent_.readLiveRustDeskId(std::nullopt)); }
    // Passes preferred as the executable to ask, in place of the search through the program
    // folders.
    std::optional<QString> readLive(const QString& preferred) {
        return runTask(agent_.readLiveRustDeskId(preferred));
    }
    std::optional<QString> readManaged() { return runTask(agent_.readManagedRustDeskReadyId()); }

    StandInWindows windows_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    // Time enough for the stand-in to answer on a busy machine, far below
    // the 30 s of a hanging one.
    RustDeskAgent agent_{launcher_, environment_, "rd.orvek.test", {.liveIdLimit = 3000ms}};
};

// Order is shown by removing the ProgramFiles copy and then adding one under ProgramFiles(x86).
// The readLive at the end shows that the found x86 copy is the one actually run.
TEST_F(RustDeskAgentTest, FindsTheAgentUnderProgramFilesThenTheX86Folder) {
    EXPECT_EQ(agent_.findInstalledRustDesk(), installedAgent());

    uninstallAgent();
    EXPECT_EQ(agent_.findInstalledRustDesk(), std::nullopt);

    const QString x86Agent = variable("ProgramFiles(x86)") + "\\RustDesk\\RustDesk.exe";
    ASSERT_TRUE(QDir().mkpath(toNativePath(variable("ProgramFiles(x86)") + "\\RustDesk")));
    ASSERT_TRUE(QFile::link(ORVEK_WINSTUB, toNativePath(x86Agent)));
    EXPECT_EQ(agent_.findInstalledRustDesk(), x86Agent);
    EXPECT_EQ(readLive(), "123456789");
}

TEST_F(RustDeskAgentTest, MissingOrBlankProgramFolderAddsNoCandidate) {
    // A blank folder would make a path at the drive's root or in the working
    // folder, where anyone may put a program.
    ASSERT_TRUE(QDir().mkpath(windows_.root() + "/  /RustDesk"));
    ASSERT_TRUE(QFile::link(ORVEK_WINSTUB, windows_.root() + "/  /RustDesk/RustDesk.exe"));
    // x86 stays unset the whole time, so only a blank ProgramFiles could produce a candidate.
    ScopedVariable x86("ProgramFiles(x86)", std::nullopt);
    // Unset, empty and whitespace-only values are each tried. A folder named by two spaces really
    // exists, so a path built from the untrimmed value would find a program.
    for (const std::optional<QByteArray>& blank :
         {std::optional<QByteArray>(), std::optional<QByteArray>(""),
          std::optional<QByteArray>("  ")}) {
        ScopedVariable programFiles("ProgramFiles", blank);
        const QString workingFolder = QDir::currentPath();
        // From the tree's root, a relative "  \RustDesk\RustDesk.exe" would resolve, so the
        // expectations fail if such a path is ever tried.
        QDir::setCurrent(windows_.root());
        EXPECT_EQ(agent_.findInstalledRustDesk(), std::nullopt);
        EXPECT_EQ(readLive(), std::nullopt);
        // EXPECT does not abort, so the working folder is always restored before the next value.
        QDir::setCurrent(workingFolder);
    }
}

// Each case rewrites both answer files and reads once. An ID counts only when both streams are
// valid UTF-8, the output is not padded to 100 KiB, and the parser finds an ID in it.
TEST_F(RustDeskAgentTest, LiveIdComesFromACleanAnswerOnly) {
    const struct {
        const char* name;
        QByteArray output;
        QByteArray errorOutput;
        std::optional<QString> id;
    } cases[] = {
        {"plain", "987654321\r\n", "", "987654321"},
        {"labelled", "RustDesk ID: 987654321\n", "", "987654321"},
        {"a warning on standard error", "987654321", "warning: no display\n", "987654321"},
        {"no answer", "", "", std::nullopt},
        {"junk", "not running", "", std::nullopt},
        {"output not UTF-8", "987654321 \xff", "", std::nullopt},
        {"output cut inside a character", "987654321 \xd0", "", std::nullopt},
        {"error output not UTF-8", "987654321", "\xc3\x28", std::nullopt},
        {"more output than an answer", QByteArray(100 * 1024, ' ') + "987654321", "", std::nullopt},
    };
    for (const auto& c : cases) {
        setAgentAnswer(c.output, c.errorOutput);
        EXPECT_EQ(readLive(), c.id) << c.name;
    }
}

TEST_F(RustDeskAgentTest, FailedOrMissingAgentGivesNone) {
    // The output holds a valid ID, so the empty result can only come from exit code 1.
    windows_.setBehaviour("rustdesk.exe", {{"stdout", "123456789"}, {"exit_code", 1}});
    EXPECT_EQ(readLive(), std::nullopt) << "an exit code other than 0";

    // A preferred path that does not exist gives none, even though the installed copy is still in
    // place to fall back on.
    EXPECT_EQ(readLive(windows_.root() + "\\nowhere\\RustDesk.exe"), std::nullopt);
    uninstallAgent();
    EXPECT_EQ(readLive(), std::nullopt);
}

// The copy outside any program folder is the only one run, and its only argument is --get-id.
TEST_F(RustDeskAgentTest, PreferredExecutableIsTheOneAsked) {
    const QString other = windows_.root() + "\\Portable\\RustDesk.exe";
    ASSERT_TRUE(QDir().mkpath(windows_.root() + "/Portable"));
    ASSERT_TRUE(QFile::link(ORVEK_WINSTUB, toNativePath(other)));
    EXPECT_EQ(readLive(other), "123456789");
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["arguments"], nlohmann::json::array({"--get-id"}));
}

// The program would sleep 30 s. The read must give none no earlier than the 3000 ms liveIdLimit
// and before the 6 s bound passed through wallClockBound. The child's pid must no longer exist
// afterwards.
TEST_F(RustDeskAgentTest, HangingAgentIsKilledAtTheLimit) {
    windows_.setBehaviour("rustdesk.exe", {{"delay_ms", 30'000}});
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(readLive(), std::nullopt);
    EXPECT_GE(elapsed.elapsed(), 3000);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(6'000));
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(StandInWindows::processExists(calls[0]["pid"].get<qint64>()));
}

// Every case overwrites the same file and reads it once. The deep case is 100,000 opening
// brackets. The large case adds a 2 MiB "pad" field at each '{'. The reader must give none for
// both.
TEST_F(RustDeskAgentTest, ReadinessFileMayHoldAnything) {
    QByteArray deep;
    for (int i = 0; i < 100'000; ++i) {
        deep += "[";
    }
    const struct {
        const char* name;
        QByteArray content;
        std::optional<QString> id;
    } cases[] = {
        {"complete", kCompleteSetup, "555666777"},
        {"with a byte order mark", "\xef\xbb\xbf" + QByteArray(kCompleteSetup), "555666777"},
        {"incomplete", QByteArray(kCompleteSetup).replace("\"full\"", "\"view\""), std::nullopt},
        {"truncated", QByteArray(kCompleteSetup).chopped(1), std::nullopt},
        {"not JSON", "ready=true", std::nullopt},
        {"not UTF-8", QByteArray(kCompleteSetup).replace("LocalSystem", "Local\xffSystem"),
         std::nullopt},
        {"empty", "", std::nullopt},
        {"nested without end", deep, std::nullopt},
        {"larger than a readiness file can be",
         QByteArray(kCompleteSetup)
             .replace("{", "{\"pad\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\","),
         std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(readinessFile(), c.content);
        EXPECT_EQ(readManaged(), c.id) << c.name;
    }
}

TEST_F(RustDeskAgentTest, ReadinessFileThatIsNoFileGivesNone) {
    EXPECT_EQ(readManaged(), std::nullopt) << "missing";

    // mkpath on the file's own path leaves a directory there, which must give none rather than be
    // read.
    ASSERT_TRUE(QDir().mkpath(readinessFile()));
    EXPECT_EQ(readManaged(), std::nullopt) << "a folder";
    ASSERT_TRUE(QDir().rmdir(readinessFile()));

    // Opening a pipe that no one writes would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(readinessFile()).constData(), 0600), 0);
    EXPECT_EQ(readManaged(), std::nullopt) << "a pipe";
    QFile::remove(readinessFile());

    writeFile(readinessFile(), kCompleteSetup);
    // With a complete file in place, an unset or empty ProgramData still gives none, so the path
    // is never built from a blank variable.
    for (const std::optional<QByteArray>& programData :
         {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        ScopedVariable unset("ProgramData", programData);
        EXPECT_EQ(readManaged(), std::nullopt);
    }
}

// The agent answers 123456789 and the file holds 555666777. The agent wins, an answer holding no
// ID falls back to the file, and with neither source the result is an empty string rather than
// none.
TEST_F(RustDeskAgentTest, RegisteredIdPrefersTheAgentAndFallsBackToTheFile) {
    writeFile(readinessFile(), kCompleteSetup);
    EXPECT_EQ(runTask(agent_.registeredRustDeskId()), "123456789");

    setAgentAnswer("no id yet");
    EXPECT_EQ(runTask(agent_.registeredRustDeskId()), "555666777");

    QFile::remove(readinessFile());
    EXPECT_EQ(runTask(agent_.registeredRustDeskId()), "");
}

// Both calls pass the live ID to the check. A false answer discards the ID even though the agent
// found it.
TEST_F(RustDeskAgentTest, RegisteredIdWithServerCheckAsksAboutTheFoundId) {
    std::vector<QString> asked;
    const auto check = [&asked](bool known) -> RustDeskServerCheck {
        return [&asked, known](QString id) {
            asked.push_back(id);
            return answer(known);
        };
    };
    const QString other = installedAgent();
    EXPECT_EQ(runTask(agent_.readRegisteredRustDeskId(other, check(false))), std::nullopt);
    EXPECT_EQ(runTask(agent_.readRegisteredRustDeskId(other, check(true))), "123456789");
    EXPECT_EQ(asked, (std::vector<QString>{"123456789", "123456789"}));
}

}  // namespace
}  // namespace orvek
