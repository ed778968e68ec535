#include <gtest/gtest.h>
#include <QFile>

#include "stand_in_process.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::Outcome;
using test::runStandIn;
using test::StandInWindows;

class RustDeskStandInsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    QString rustDesk() const {
        return windows_.variables()["ProgramFiles"] + "/RustDesk/RustDesk.exe";
    }
    QString serviceControl() const {
        return windows_.variables()["SystemRoot"] + "/System32/sc.exe";
    }

    StandInWindows windows_;
};

TEST_F(RustDeskStandInsTest, AgentAnswersTheIdFileByteForByte) {
    EXPECT_EQ(runStandIn(rustDesk(), {"--get-id"}).output, "123456789\n")
        << "the tree's default ID";

    ASSERT_TRUE(windows_.setControlFile("rustdesk-id", "id: \xff\xfe"));
    ASSERT_TRUE(windows_.setControlFile("rustdesk-id.stderr", "warning\xc3"));
    const Outcome junk = runStandIn(rustDesk(), {"--get-id"});
    EXPECT_EQ(junk.exitCode, 0);
    EXPECT_EQ(junk.output, "id: \xff\xfe");
    EXPECT_EQ(junk.errorOutput, "warning\xc3");

    EXPECT_EQ(runStandIn(rustDesk(), {}).exitCode, 0) << "opening the window";
    EXPECT_EQ(runStandIn(rustDesk(), {"--get-id", "x"}).exitCode, 2);
}

TEST_F(RustDeskStandInsTest, ServiceQueryFollowsTheTree) {
    const QString stateFile = windows_.root() + "/.winstubs/services/RustDesk";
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
    EXPECT_EQ(runStandIn(serviceControl(), {"start", "RustDesk"}).exitCode, 2);
}

TEST(MakeTreeTest, NoRustDeskLeavesTheAgentOut) {
    const StandInWindows windows({"--no-rustdesk"});
    ASSERT_TRUE(windows.valid());
    EXPECT_TRUE(QFile::exists(windows.root() + "/Windows/System32/sc.exe"));
    EXPECT_FALSE(QFile::exists(windows.root() + "/Program Files/RustDesk/RustDesk.exe"));
    EXPECT_FALSE(QFile::exists(windows.root() + "/.winstubs/services/RustDesk"));
}

}  // namespace
}  // namespace orvek
