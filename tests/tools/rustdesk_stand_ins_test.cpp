#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::StandInWindows;

struct Outcome {
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished()) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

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
    EXPECT_EQ(run(rustDesk(), {"--get-id"}).output, "123456789\n") << "the tree's default ID";

    writeFile(windows_.root() + "/.winstubs/rustdesk-id", "id: \xff\xfe");
    writeFile(windows_.root() + "/.winstubs/rustdesk-id.stderr", "warning\xc3");
    const Outcome junk = run(rustDesk(), {"--get-id"});
    EXPECT_EQ(junk.exitCode, 0);
    EXPECT_EQ(junk.output, "id: \xff\xfe");
    EXPECT_EQ(junk.errorOutput, "warning\xc3");

    EXPECT_EQ(run(rustDesk(), {}).exitCode, 0) << "opening the window";
    EXPECT_EQ(run(rustDesk(), {"--get-id", "x"}).exitCode, 2);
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
            writeFile(stateFile, c.state);
        } else {
            QFile::remove(stateFile);
        }
        const Outcome outcome = run(serviceControl(), {"query", "RustDesk"});
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.output.contains(c.stateLine)) << outcome.output.toStdString();
    }
    EXPECT_EQ(run(serviceControl(), {"start", "RustDesk"}).exitCode, 2);
}

TEST(MakeTreeTest, NoRustDeskLeavesTheAgentOut) {
    QTemporaryDir dir;
    QProcess makeTree;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVEK_WINSTUB", ORVEK_WINSTUB);
    makeTree.setProcessEnvironment(environment);
    makeTree.start(QStringLiteral(ORVEK_MAKE_TREE), {"--no-rustdesk", dir.path()});
    ASSERT_TRUE(makeTree.waitForFinished());
    ASSERT_EQ(makeTree.exitCode(), 0) << makeTree.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + "/Windows/System32/sc.exe"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/Program Files/RustDesk/RustDesk.exe"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/.winstubs/services/RustDesk"));
}

}  // namespace
}  // namespace orvek
