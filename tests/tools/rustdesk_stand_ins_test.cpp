#include <gtest/gtest.h>
#include <QFile>
#include <nlohmann/json.hpp>

#include "stand_in_process.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::Outcome;
using test::runStandIn;
using test::StandInWindows;

class RustDeskStandInsTest : public testing::Test {
protected:
    // Every test needs a built tree, so a failed build stops the test here.
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    // Paths come from the tree's own variables, so they follow wherever the tree is rooted.
    QString rustDesk() const {
        return windows_.variables()["ProgramFiles"] + "/RustDesk/RustDesk.exe";
    }
    QString serviceControl() const {
        return windows_.variables()["SystemRoot"] + "/System32/sc.exe";
    }

    StandInWindows windows_;
};

TEST_F(RustDeskStandInsTest, AgentAnswersTheIdFileByteForByte) {
    // Without a control file the agent prints the tree's default ID followed by a line feed.
    EXPECT_EQ(runStandIn(rustDesk(), {"--get-id"}).output, "123456789\n")
        << "the tree's default ID";

    // Bytes that are not valid UTF-8 must come back unchanged on both outputs, with exit code 0.
    ASSERT_TRUE(windows_.setControlFile("rustdesk-id", "id: \xff\xfe"));
    ASSERT_TRUE(windows_.setControlFile("rustdesk-id.stderr", "warning\xc3"));
    const Outcome junk = runStandIn(rustDesk(), {"--get-id"});
    EXPECT_EQ(junk.exitCode, 0);
    EXPECT_EQ(junk.output, "id: \xff\xfe");
    EXPECT_EQ(junk.errorOutput, "warning\xc3");

    // With no arguments the agent appends a line to the launches file, and the test reads that
    // line back.
    EXPECT_EQ(runStandIn(rustDesk(), {}).exitCode, 0) << "opening the window";
    QFile launches(windows_.root() + "/.winstubs/rustdesk-launches");
    ASSERT_TRUE(launches.open(QIODevice::ReadOnly));
    EXPECT_EQ(launches.readAll(), "launched\n");
    // An extra argument after --get-id is refused with 2.
    EXPECT_EQ(runStandIn(rustDesk(), {"--get-id", "x"}).exitCode, 2);
}

TEST_F(RustDeskStandInsTest, ServiceQueryFollowsTheTree) {
    const QString stateFile = windows_.root() + "/.winstubs/services/RustDesk";
    // Running and stopped states print the sc.exe-style state line. A missing state file prints
    // FAILED 1060, and the expected exit code is 1060 kept to one byte: 1060 % 256 = 36.
    const struct {
        const char* state;  // nullptr: no state file
        int exitCode;
        const char* stateLine;
    } cases[] = {
        {"running", 0, "        STATE              : 4  RUNNING \r\n"},
        {"stopped", 0, "        STATE              : 1  STOPPED \r\n"},
        {nullptr, 1060 % 256, "FAILED 1060:\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "missing");
        if (c.state) {
            ASSERT_TRUE(windows_.setControlFile("services/RustDesk", c.state));
        } else {
            QFile::remove(stateFile);
        }
        const Outcome outcome = runStandIn(serviceControl(), {"query", "RustDesk"});
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.output.contains(c.stateLine)) << outcome.output.toStdString();
    }
    // Only query is answered; start is refused with 2.
    EXPECT_EQ(runStandIn(serviceControl(), {"start", "RustDesk"}).exitCode, 2);
}

TEST_F(RustDeskStandInsTest, TheRepairScriptIsRecognisedByItsInstalledFileOnly) {
    const QString powerShell =
        windows_.variables()["SystemRoot"] + "/System32/WindowsPowerShell/v1.0/powershell.exe";
    const QString install = windows_.variables()["ProgramFiles"] + "/ORVEK Service";
    // The client's -File invocation. Only the script path after these switches changes between
    // calls.
    const QStringList switches{"-NoLogo", "-NoProfile",       "-NonInteractive", "-WindowStyle",
                               "Hidden",  "-ExecutionPolicy", "Bypass",          "-File"};
    for (const char* script : {"remote/ConfigureRustDesk.ps1", "desktop_info/Install.ps1",
                               "desktop_info/Uninstall.ps1"}) {
        // The tree installs these three scripts under the service's install folder.
        EXPECT_TRUE(QFile::exists(install + "/" + script)) << script;
    }
    // Not a file there: not the company's script.
    EXPECT_NE(
        runStandIn(powerShell, switches + QStringList{install + "\\remote\\Other.ps1"}).exitCode,
        0);

    // The repair control file sets the exit code and the stage that appears in the error line.
    ASSERT_TRUE(windows_.setControlFile("rustdesk-repair.json",
                                        R"({"exit_code": 5, "stage": "service-install"})"));
    const QString script = install + "\\remote\\ConfigureRustDesk.ps1";
    const Outcome failed = runStandIn(powerShell, switches + QStringList{script});
    EXPECT_EQ(failed.exitCode, 5);
    EXPECT_TRUE(failed.errorOutput.contains("ORVEK_RUSTDESK_ERROR [service-install]"));

    ASSERT_TRUE(windows_.setControlFile("rustdesk-repair.json", "{}"));
    // The agent executable is removed and the service stopped, so a successful run must reinstall
    // the one and start the other.
    QFile::remove(rustDesk());
    ASSERT_TRUE(windows_.setControlFile("services/RustDesk", "stopped\n"));
    EXPECT_EQ(runStandIn(powerShell, switches + QStringList{script}).exitCode, 0);
    EXPECT_EQ(runStandIn(rustDesk(), {"--get-id"}).output, "123456789\n");
    EXPECT_TRUE(
        runStandIn(serviceControl(), {"query", "RustDesk"}).output.contains(": 4  RUNNING"));
    // The ready file records the outcome: the ready flag, the ID server address and the agent's
    // ID.
    QFile ready(windows_.variables()["ProgramData"] + "/ORVEK Service/rustdesk-ready.json");
    ASSERT_TRUE(ready.open(QIODevice::ReadOnly));
    const nlohmann::json setup = nlohmann::json::parse(ready.readAll().toStdString());
    EXPECT_EQ(setup["ready"], true);
    EXPECT_EQ(setup["id_server"], "127.0.0.1");
    EXPECT_EQ(setup["rustdesk_id"], "123456789");
}

TEST(MakeTreeTest, NoRustDeskLeavesTheAgentOut) {
    // --no-rustdesk builds the tree without the agent or its service state, while sc.exe is still
    // laid out.
    const StandInWindows windows({"--no-rustdesk"});
    ASSERT_TRUE(windows.valid());
    EXPECT_TRUE(QFile::exists(windows.root() + "/Windows/System32/sc.exe"));
    EXPECT_FALSE(QFile::exists(windows.root() + "/Program Files/RustDesk/RustDesk.exe"));
    EXPECT_FALSE(QFile::exists(windows.root() + "/.winstubs/services/RustDesk"));
}

}  // namespace
}  // namespace orvek
