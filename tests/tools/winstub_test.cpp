#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "platform/powershell_runner.h"
#include "stand_in_process.h"

namespace orvek {
namespace {

using test::Outcome;

using WinstubTest = test::PowerShellStandInTest;

TEST_F(WinstubTest, WrapperExitCodes) {
    // The wrapper puts the decoded input line into $orvekInputText, so echoing it shows exactly
    // what the wrapper read.
    const QString echo = "[Console]::Out.Write($orvekInputText)";
    // Exit codes by cause: 64 when no line arrives, 65 when the line is not padded base64 or not
    // UTF-8, and 70 when the script is unknown or throws. A carriage return or the end of input
    // also ends the line.
    const struct {
        const char* name;
        QString script;
        QByteArray input;
        int exitCode;
        QByteArray output;
    } cases[] = {
        {"input echoed", echo, "0J/RgNC40LLQtdGC\n", 0, "Привет"},
        {"carriage return ends the line too", echo, "YQ==\r\nignored", 0, "a"},
        {"empty line is empty input", echo, "\n", 0, ""},
        {"last line without a line feed", echo, "YQ==", 0, "a"},
        {"no line at all", echo, "", 64, ""},
        {"padding missing", echo, "YQ\n", 65, ""},
        {"not base64", echo, "!!!!\n", 65, ""},
        {"bytes not UTF-8", echo, "/w==\n", 65, ""},
        {"unknown script", "Remove-Item C:\\ -Recurse", "\n", 70, ""},
        {"output stays when the script throws",
         "[Console]::Out.Write('it''s')\nthrow 'broken'\n[Console]::Out.Write('never')", "\n", 70,
         "it's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runScript(c.script, c.input);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST_F(WinstubTest, AnythingButTheWrapperInvocationIsRefused) {
    // One valid wrapper; each case spoils a single detail of the invocation around it.
    const QString wrapper = powerShellWrapper("[Console]::Out.Write('x')");
    // Each of these gives exit code 2: dropping the first switch, changing the execution policy,
    // joining the script's last line to the wrapper, editing the wrapper's exit code, or adding an
    // argument.
    const std::pair<const char*, QStringList> cases[] = {
        {"argument missing", QStringList(kSwitches.mid(1)) << wrapper},
        {"switch changed", QStringList{"-NoLogo", "-NoProfile", "-NonInteractive",
                                       "-ExecutionPolicy", "Unrestricted", "-Command", wrapper}},
        {"script without its own line feed",
         kSwitches + QStringList{QString(wrapper).replace("Write('x')\n", "Write('x')")}},
        {"wrapper line changed",
         kSwitches + QStringList{QString(wrapper).replace("exit 70", "exit 71")}},
        {"extra argument", kSwitches + QStringList{wrapper, "-File"}},
    };
    for (const auto& [name, arguments] : cases) {
        EXPECT_EQ(run(arguments, "\n").exitCode, 2) << name;
    }
    // The untouched invocation still succeeds, so the refusals above come from the changes alone.
    EXPECT_EQ(run(kSwitches + QStringList{wrapper}, "\n").exitCode, 0);
}

TEST_F(WinstubTest, RawBytesAndSleepStatements) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Write with offset 1 and count 2 sends 0x28 and 0xFF and skips 0xC3. The output must hold
    // those raw bytes, not re-encoded text.
    const Outcome outcome = runScript(
        "[Console]::OpenStandardOutput().Write([byte[]](0xC3,0x28,255), 1, 2)\n"
        "Start-Sleep -Milliseconds 300",
        "\n");
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, QByteArray("\x28\xff"));
    // The sleep is actually carried out, so at least 300 ms pass.
    EXPECT_GE(elapsed.elapsed(), 300);
}

TEST_F(WinstubTest, BehaviourFileOverridesTheToolAndCallsAreLogged) {
    // The behaviour file replaces the tool's own work with a delay, a fixed output and an exit
    // code, whatever the arguments are.
    windows_.setBehaviour("powershell.exe",
                          {{"delay_ms", 200}, {"stdout", "{broken"}, {"exit_code", 9}});
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome outcome = run({"anything"}, "");
    EXPECT_EQ(outcome.exitCode, 9);
    EXPECT_EQ(outcome.output, "{broken");
    EXPECT_GE(elapsed.elapsed(), 200);

    windows_.setBehaviour("powershell.exe", {{"exit_cod", 9}});
    EXPECT_EQ(run({"anything"}, "").exitCode, 2) << "a mistyped behaviour file is an error";

    // Both runs are logged, the refused one included. Each entry holds the bare program name, its
    // arguments and a positive process ID.
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["program"], "powershell.exe");
    EXPECT_EQ(calls[0]["arguments"], nlohmann::json::array({"anything"}));
    EXPECT_GT(calls[0]["pid"].get<qint64>(), 0);
}

TEST_F(WinstubTest, MakeTreeLaysOutWindowsAndPrintsItsEnvironment) {
    // The expected paths are built from the canonical root, matching the form the variables are
    // checked in.
    const QString root = QDir(windows_.root()).canonicalPath();
    const QMap<QString, QString> expected{
        {"SystemRoot", root + "/Windows"},
        {"WINDIR", root + "/Windows"},
        {"ProgramFiles", root + "/Program Files"},
        {"ProgramFiles(x86)", root + "/Program Files (x86)"},
        {"ProgramData", root + "/ProgramData"},
        {"APPDATA", root + "/Users/customer/AppData/Roaming"},
        {"LOCALAPPDATA", root + "/Users/customer/AppData/Local"},
        {"USERNAME", "customer"},
        {"USERDOMAIN", QSysInfo::machineHostName()},
        {"COMPUTERNAME", QSysInfo::machineHostName()},
        {"ORVEK_DEV_NMEA_LOG", root + "/.winstubs/location.nmea"},
    };
    EXPECT_EQ(windows_.variables(), expected);
    // The NMEA log variable names an existing file, and the folder variables below name existing
    // folders.
    EXPECT_TRUE(QFileInfo(expected["ORVEK_DEV_NMEA_LOG"]).isFile());
    for (const char* folder : {"SystemRoot", "ProgramFiles", "ProgramFiles(x86)", "ProgramData",
                               "APPDATA", "LOCALAPPDATA"}) {
        EXPECT_TRUE(QFileInfo(expected[folder]).isDir()) << folder;
    }
    EXPECT_TRUE(QFileInfo(powerShell()).isExecutable());
}

}  // namespace
}  // namespace orvek
