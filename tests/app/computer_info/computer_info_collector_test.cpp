/*
 * Tests how ComputerInfo is built from JSON and how ComputerInfoCollector runs PowerShell to get
 * that JSON. The record tests call fromJson, jsonObjectList and jsonNumber directly with missing,
 * null and wrongly typed members. The collector tests run against a StandInWindows tree whose
 * powershell.exe describes the machine unless a behaviour file replaces its output or exit code.
 * They check the command line and how the braced part of the output is picked out and decoded.
 * They also cover each failure kind: process, format, decoding, timeout and start.
 */
#include "computer_info/computer_info_collector.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using Kind = ComputerInfoFailure::Kind;
using test::runTask;
using test::ScopedVariable;
using test::StandInWindows;

using Json = nlohmann::json;

// A missing member falls back to a default: the name to the trimmed second argument, the system to
// "Windows", the processor to a fixed text, memory to 0 and every list to empty.
TEST(ComputerInfoRecordTest, MembersTakeTheirTextFormOrTheirDefaults) {
    const ComputerInfo missing = ComputerInfo::fromJson(Json::object(), " office-pc ");
    EXPECT_EQ(missing.computerName, "office-pc");
    EXPECT_EQ(missing.operatingSystem, "Windows");
    EXPECT_EQ(missing.processor, "Не определён");
    EXPECT_EQ(missing.memoryGb, 0);
    EXPECT_TRUE(missing.graphics.empty() && missing.disks.empty() && missing.volumes.empty() &&
                missing.network.empty() && missing.shares.empty() && missing.printers.empty() &&
                missing.driverIssues.empty());

    // Null members take the same defaults as missing ones.
    const ComputerInfo nulls = ComputerInfo::fromJson(
        Json::parse(R"({"computer_name": null, "operating_system": null, "processor": null,
                        "memory_gb": null, "disks": null})"),
        "office-pc");
    EXPECT_EQ(nulls.computerName, "office-pc");
    EXPECT_EQ(nulls.operatingSystem, "Windows");
    EXPECT_EQ(nulls.processor, "Не определён");

    // Present strings are trimmed, and non-strings take their JSON text form, so 10 becomes "10"
    // and true becomes "true".
    const ComputerInfo given = ComputerInfo::fromJson(
        Json::parse(R"({"computer_name": " BUH-01 ", "operating_system": 10, "processor": true,
                        "memory_gb": 15.9, "network": {"name": "Ethernet"}})"),
        "office-pc");
    EXPECT_EQ(given.computerName, "BUH-01");
    EXPECT_EQ(given.operatingSystem, "10");
    EXPECT_EQ(given.processor, "true");
    EXPECT_DOUBLE_EQ(given.memoryGb, 15.9);
    ASSERT_EQ(given.network.size(), 1u) << "a single object is a list of one";
    EXPECT_EQ(given.network[0]["name"], "Ethernet");
}

TEST(ComputerInfoRecordTest, ObjectListsAndNumbers) {
    const struct {
        const char* json;
        size_t objects;
    } lists[] = {
        {R"([{"a": 1}, 2, "x", null, [], {"b": 2}])", 2},
        {R"({"a": 1})", 1},
        {"[]", 0},
        {"null", 0},
        {R"("[{\"a\": 1}]")", 0},
        {"7", 0},
    };
    for (const auto& c : lists) {
        EXPECT_EQ(jsonObjectList(Json::parse(c.json)).size(), c.objects) << c.json;
    }
    // Element [1] of the result is {"b": 2}, because the number between the two objects is
    // dropped.
    EXPECT_EQ(jsonObjectList(Json::parse(R"([{"a": 1}, 2, {"b": 2}])"))[1], Json({{"b", 2}}));

    const struct {
        const char* json;
        double number;
    } numbers[] = {
        {"15.9", 15.9},    {"16", 16},       {R"("15.9")", 15.9}, {R"(" 15.9 ")", 15.9},
        {R"("много")", 0}, {R"("15,9")", 0}, {R"("1,000")", 0},   {R"("nan")", 0},
        {R"("inf")", 0},   {"null", 0},      {"true", 0},         {"[1]", 0},
        {"-2.5", -2.5},
    };
    for (const auto& c : numbers) {
        EXPECT_DOUBLE_EQ(jsonNumber(Json::parse(c.json)), c.number) << c.json;
    }
    // A missing member also gives 0.
    EXPECT_EQ(jsonMemberNumber(Json::object(), "memory_gb"), 0);
}

// The collection against a stand-in tree, whose PowerShell describes this
// machine unless a behaviour file makes it print something else.
class ComputerInfoCollectorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    // Makes the computer-info run of the tree's powershell.exe print output and exit with
    // exitCode.
    void printInstead(const QByteArray& output, int exitCode = 0) const {
        windows_.setBehaviour("powershell.exe.computer-info",
                              {{"stdout", output.toStdString()}, {"exit_code", exitCode}});
    }
    ComputerInfo collect() { return runTask(collector_.collectComputerInfo()); }
    // The failure's kind and message; none when the collection succeeded.
    std::optional<std::pair<Kind, QString>> failure() { return failureOf(collector_); }
    // Returns the kind and message of a thrown ComputerInfoFailure; any other exception propagates
    // to the test.
    static std::optional<std::pair<Kind, QString>> failureOf(ComputerInfoCollector& collector) {
        try {
            runTask(collector.collectComputerInfo());
            return std::nullopt;
        } catch (const ComputerInfoFailure& failure) {
            return std::pair(failure.kind(), failure.message());
        }
    }

    StandInWindows windows_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    // Far above what a run takes, also on a busy machine under the sanitizers;
    // the test of the limit makes its own collector.
    ComputerInfoCollector collector_{launcher_, environment_, {.run = 20s}};
};

TEST_F(ComputerInfoCollectorTest, RunsThePowerShellUnderTheWindowsFolderAndDescribesTheMachine) {
    // Memory given as the string "15.9" must still decode to the number 15.9.
    ASSERT_TRUE(windows_.setControlFile(
        "computer-info.json",
        R"({"printers": [{"name": "HP LaserJet", "status": "Готов"}], "memory_gb": "15.9"})"));
    const ComputerInfo info = collect();
    // The name must match the tree's COMPUTERNAME variable.
    EXPECT_EQ(info.computerName, windows_.variables()["COMPUTERNAME"]);
    EXPECT_FALSE(info.processor.isEmpty());
    EXPECT_DOUBLE_EQ(info.memoryGb, 15.9);
    ASSERT_EQ(info.printers.size(), 1u);
    EXPECT_EQ(info.printers[0]["status"], "Готов");

    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["program"], "powershell.exe");
    Json expected = Json::array({"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                 "Bypass", "-WindowStyle", "Hidden", "-Command"});
    // The script is the last element of ComputerInfoCollector::arguments() and must reach
    // PowerShell after -Command as a single argument.
    expected.push_back(ComputerInfoCollector::arguments().last().toStdString());
    EXPECT_EQ(calls[0]["arguments"], expected) << "the whole script as one argument";
}

TEST_F(ComputerInfoCollectorTest, BracedPartOfTheOutputIsTheAnswer) {
    const struct {
        const char* name;
        QByteArray output;
        int exitCode;
        std::optional<std::pair<Kind, QString>> failure;  // none: decoded
    } cases[] = {
        {"a warning before and after", "WARNING: slow\r\n{\"processor\": \"i5\"}\r\nend\r\n", 0,
         std::nullopt},
        {"no braces", "nothing here", 0,
         std::pair(Kind::process, QString("Windows не вернула сведения о компьютере."))},
        {"nothing at all", "", 0,
         std::pair(Kind::process, QString("Windows не вернула сведения о компьютере."))},
        {"closing before opening", "} {", 0,
         std::pair(Kind::process, QString("Windows не вернула сведения о компьютере."))},
        {"a failed exit", "{\"processor\": \"i5\"}", 1,
         std::pair(Kind::process, QString("Windows не вернула сведения о компьютере."))},
        {"braced but not JSON", "{processor: i5}", 0, std::pair(Kind::format, QString("Not JSON"))},
        {"an array of objects", "[{}, {}]", 0, std::pair(Kind::format, QString("Not JSON"))},
        {"wrong types", R"({"memory_gb": [1], "processor": {"a": 1}, "disks": "C:"})", 0,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printInstead(c.output, c.exitCode);
        EXPECT_EQ(failure(), c.failure);
    }
    // The processor text is trimmed after decoding, so " i5 " becomes "i5".
    printInstead("WARNING: slow\r\n{\"processor\": \" i5 \"}\r\n");
    EXPECT_EQ(collect().processor, "i5");

    printInstead(R"({"memory_gb": [1], "processor": {"a": 1}, "disks": "C:"})");
    const ComputerInfo wrong = collect();
    EXPECT_EQ(wrong.memoryGb, 0);
    // An object member becomes its compact JSON text, with no spaces.
    EXPECT_EQ(wrong.processor, R"({"a":1})") << "the text form of what stands there";
    EXPECT_TRUE(wrong.disks.empty());
}

TEST(ComputerInfoDecodeTest, ProcessFailureCarriesTheTrimmedErrorOutput) {
    try {
        // A failed exit is a process failure even with a valid body; its message is the error
        // output with surrounding spaces and CR LF removed.
        ComputerInfoCollector::decode(1, "{}", "  Get-CimInstance: denied \r\n", "pc");
        ADD_FAILURE() << "a failed exit decoded";
    } catch (const ComputerInfoFailure& failure) {
        EXPECT_EQ(failure.kind(), Kind::process);
        EXPECT_EQ(failure.message(), "Get-CimInstance: denied");
    }
    // With exit code 0, error output is ignored and the fallback name "pc" is used.
    EXPECT_EQ(ComputerInfoCollector::decode(0, "{}", "warning", "pc").computerName, "pc")
        << "error output alone is no failure";
}

TEST_F(ComputerInfoCollectorTest, HugeOutputIsRefusedAndTheRunKilled) {
    // Output 1024 bytes beyond kMaxOutputBytes must end the run with a decoding failure.
    printInstead("{\"processor\": \"" +
                 QByteArray(ComputerInfoCollector::kMaxOutputBytes + 1024, 'x') + "\"}");
    EXPECT_EQ(failure(), std::pair(Kind::decoding, QString("Output refused")));
}

TEST_F(ComputerInfoCollectorTest, OutputThatIsNotUtf8IsRefused) {
    const struct {
        QByteArray output;
        const char* failure;
    } cases[] = {
        // A bad byte stops the run as it arrives.
        {"{\"processor\": \"i5 \xff\"}", "Output refused"},
        {"{\"processor\": \"\xed\xa0\x80\"}", "Output refused"},  // a surrogate
        // A character cut off shows only at the end.
        {"{\"processor\": \"i5\"}\xd0", "Output not UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toHex().toStdString());
        // The base64 form lets the tree print raw bytes that a JSON string could not carry.
        windows_.setBehaviour("powershell.exe.computer-info",
                              {{"stdout_base64", c.output.toBase64().toStdString()}});
        EXPECT_EQ(failure(), std::pair(Kind::decoding, QString(c.failure)));
    }
}

TEST_F(ComputerInfoCollectorTest, RunThatOutlastsTheLimitIsKilled) {
    windows_.setBehaviour("powershell.exe.computer-info", {{"delay_ms", 30000}});
    // A 1.5 s limit against a 30 s delay; the whole failure must arrive within the wall-clock
    // bound for 5000 ms.
    ComputerInfoCollector impatient(launcher_, environment_, {.run = 1500ms});
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureOf(impatient), std::pair(Kind::timeout, QString("PowerShell timed out")));
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(5000));
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(StandInWindows::processExists(calls[0]["pid"].get<qint64>()))
        << "killed and reaped, not left running";
}

TEST_F(ComputerInfoCollectorTest, PowerShellIsOnlyLookedForUnderTheWindowsFolder) {
    // Unset, blank, containing a quote, or naming a folder without PowerShell: each SystemRoot
    // value must give a start failure.
    for (const std::optional<QByteArray>& systemRoot :
         {std::optional<QByteArray>(), std::optional<QByteArray>("  "),
          std::optional<QByteArray>("C:\\Win\"dows"),
          std::optional<QByteArray>((windows_.root() + "/nowhere").toUtf8())}) {
        ScopedVariable variable("SystemRoot", systemRoot);
        EXPECT_EQ(failure()->first, Kind::start);
    }
    // None of the SystemRoot cases may launch any program.
    EXPECT_TRUE(windows_.calls().empty());
}

}  // namespace
}  // namespace orvek
