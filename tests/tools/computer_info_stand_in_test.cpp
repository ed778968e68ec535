#include <sys/statvfs.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "computer_info/computer_info_collector.h"
#include "scoped_variable.h"
#include "stand_in_process.h"

namespace orvek {
namespace {

using test::Outcome;
using test::runStandIn;

// ordered_json keeps the members in printed order, which the first test compares; trimmed() drops
// the trailing newline, and output that is not JSON makes parse throw.
nlohmann::ordered_json description(const Outcome& outcome) {
    return nlohmann::ordered_json::parse(outcome.output.trimmed().toStdString());
}

// What /proc says, as the script would round it.
double procValue(const char* file, const QByteArray& key) {
    // Takes the first number after the colon on the first line starting with key, e.g. "MemTotal:
    // 16318480 kB" gives 16318480 (in kB); -1 when the file cannot be read or no line matches.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : source.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).simplified().split(' ').value(0).toDouble();
        }
    }
    return -1;
}

// Rounds to one decimal of GiB: 1.5e9 bytes / 2^30 = 1.397, times 10 is 13.97, nearbyint gives 14,
// so 1.4; nearbyint follows the current rounding mode, round-half-to-even by default.
double gibibytes(double bytes) {
    return std::nearbyint(bytes / (1 << 30) * 10) / 10;
}

// The computer description as the client asks for it; the client's own
// script and switches, so a stand-in that drifts from them fails here.
class ComputerInfoStandInTest : public test::PowerShellStandInTest {
protected:
    Outcome describe() const { return run(ComputerInfoCollector::arguments()); }
};

TEST_F(ComputerInfoStandInTest, DescribesThisMachineInTheScriptsFormat) {
    const Outcome outcome = describe();
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    EXPECT_TRUE(outcome.errorOutput.isEmpty());
    const nlohmann::ordered_json info = description(outcome);
    std::vector<std::string> members;
    for (const auto& [member, value] : info.items()) {
        members.push_back(member);
    }
    // Members are compared as an ordered list, so the same set in another order fails.
    EXPECT_EQ(members,
              (std::vector<std::string>{"computer_name", "operating_system", "processor",
                                        "memory_gb", "graphics", "disks", "volumes", "network",
                                        "shares", "printers", "driver_issues"}));
    EXPECT_EQ(info["computer_name"], windows_.variables()["COMPUTERNAME"].toStdString());
    EXPECT_FALSE(info["operating_system"].get<std::string>().empty());
    EXPECT_DOUBLE_EQ(info["memory_gb"].get<double>(),
                     gibibytes(procValue("/proc/meminfo", "MemTotal:") * 1024));
    for (const char* list : {"graphics", "disks", "volumes", "network", "printers"}) {
        EXPECT_TRUE(info[list].is_array()) << list;
    }
    for (const char* list : {"shares", "driver_issues"}) {
        // These two lists are expected to be empty arrays on this machine unless a control file
        // fills them.
        EXPECT_EQ(info[list], nlohmann::ordered_json::array()) << list;
    }

    // The root file system is one of the volumes, measured as statvfs does.
    struct statvfs root {};
    // total_gb is expected to equal f_blocks times f_frsize in GiB rounded to one decimal; free_gb
    // is only checked to be nonnegative.
    ASSERT_EQ(statvfs("/", &root), 0);
    const auto volume = std::find_if(info["volumes"].begin(), info["volumes"].end(),
                                     [](const auto& v) { return v["name"] == "/"; });
    ASSERT_NE(volume, info["volumes"].end()) << info["volumes"].dump();
    EXPECT_DOUBLE_EQ((*volume)["total_gb"].get<double>(),
                     gibibytes(double(root.f_blocks) * double(root.f_frsize)));
    EXPECT_GE((*volume)["free_gb"].get<double>(), 0);
}

TEST_F(ComputerInfoStandInTest, PrintersAreThePrintQueuesLpstatLists) {
    // lpstat's own output for three queues, the default named after them.
    QTemporaryDir bin;
    QFile lpstat(bin.filePath("lpstat"));
    ASSERT_TRUE(lpstat.open(QIODevice::WriteOnly));
    lpstat.write(
        "#!/bin/sh\n[ \"$*\" = \"-p -d -v\" ] || exit 1\ncat <<'END'\n"
        "printer Archive now printing Archive-12.  enabled since Wed 16 Dec 2026\n"
        "printer Label disabled since Wed 16 Dec 2026 -\n"
        "\treason unknown\n"
        "printer Office_Laser is idle.  enabled since Wed 16 Dec 2026\n"
        "system default destination: Office_Laser\n"
        "device for Archive: ipp://10.0.0.5/ipp/print\n"
        "device for Label: usb://Zebra/ZD420\n"
        "device for Office_Laser: socket://192.168.1.20\n"
        "END\n");
    lpstat.close();
    lpstat.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // Declared after bin, so PATH is restored before the temporary folder is deleted; bin goes
    // first so this lpstat shadows any real one.
    test::ScopedVariable path("PATH", bin.path().toUtf8() + ":" + qgetenv("PATH"));

    const auto printer = [](const char* name, const char* port, const char* status, bool isDefault,
                            bool isNetwork) {
        return nlohmann::ordered_json{{"name", name},
                                      {"driver", ""},
                                      {"port", port},
                                      {"status", status},
                                      {"is_default", isDefault},
                                      {"is_network", isNetwork},
                                      {"is_shared", false},
                                      {"share_name", ""}};
    };
    // The expected list puts the default queue first, then the others in lpstat's order;
    // is_network is expected true for the socket and ipp devices and false for usb, and the status
    // texts correspond to the idle, printing and disabled states.
    EXPECT_EQ(description(describe())["printers"],
              nlohmann::ordered_json::array(
                  {printer("Office_Laser", "socket://192.168.1.20", "Готов", true, true),
                   printer("Archive", "ipp://10.0.0.5/ipp/print", "Печатает", false, true),
                   printer("Label", "usb://Zebra/ZD420", "Печать остановлена", false, false)}));
}

TEST_F(ComputerInfoStandInTest, ControlFileReplacesMembersAsTheyStand) {
    // memory_gb as a string and printers as a single object rather than an array check that each
    // member is copied verbatim, with no type checks.
    const nlohmann::ordered_json replaced = {
        {"memory_gb", "15.9"},
        {"shares", {{{"name", "Обмен"}, {"path", "D:\\Обмен"}, {"description", ""}}}},
        {"printers", {{"name", "HP"}, {"status", "Готов"}, {"is_default", true}}},
        {"driver_issues", nlohmann::ordered_json::array({{{"name", "Wi-Fi"}, {"error_code", 28}}})},
    };
    ASSERT_TRUE(
        windows_.setControlFile("computer-info.json", QByteArray::fromStdString(replaced.dump())));
    const nlohmann::ordered_json info = description(describe());
    for (const auto& [member, value] : replaced.items()) {
        EXPECT_EQ(info[member], value) << member;
    }
    // Members absent from the control file keep the values measured from this machine.
    EXPECT_TRUE(info["disks"].is_array()) << "the machine's own members stay";

    ASSERT_TRUE(windows_.setControlFile("computer-info.json", "[1]"));
    EXPECT_EQ(describe().exitCode, 2) << "a broken control file is a broken test setup";
}

TEST_F(ComputerInfoStandInTest, OnlyTheClientsExactInvocationIsRecognised) {
    // drifted changes only the -Depth value inside the script text in the last argument, and
    // visible removes elements 5 and 6; either change must give exit 2 with no output.
    QStringList drifted = ComputerInfoCollector::arguments();
    drifted.last().replace("-Depth 6", "-Depth 5");
    QStringList visible = ComputerInfoCollector::arguments();
    visible.remove(5, 2);  // -WindowStyle Hidden
    for (const QStringList& arguments : {drifted, visible}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.output.isEmpty());
    }
}

TEST_F(ComputerInfoStandInTest, BehaviourFilesStillOverrideIt) {
    // The program-specific file and the general powershell.exe file are each tried alone, since
    // each is removed before the next round; elapsed time of at least 200 ms shows delay_ms was
    // honoured, and the final describe() shows the normal run returns.
    for (const char* program : {"powershell.exe.computer-info", "powershell.exe"}) {
        SCOPED_TRACE(program);
        windows_.setBehaviour(program,
                              {{"delay_ms", 200}, {"stdout", "not json"}, {"exit_code", 3}});
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = describe();
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(outcome.output, "not json");
        EXPECT_GE(elapsed.elapsed(), 200);
        QFile::remove(windows_.root() + "/.winstubs/behaviour/" + program + ".json");
    }
    EXPECT_EQ(describe().exitCode, 0);
}

TEST_F(ComputerInfoStandInTest, MmcOpensDeviceManagerOnly) {
    const QString mmc = windows_.variables()["SystemRoot"] + "/System32/mmc.exe";
    // Only devmgmt.msc is accepted, yet the refused call is logged too, which makes two calls.
    EXPECT_EQ(runStandIn(mmc, {"devmgmt.msc"}).exitCode, 0);
    EXPECT_EQ(runStandIn(mmc, {"compmgmt.msc"}).exitCode, 2);
    const auto calls = windows_.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["program"], "mmc.exe");
    EXPECT_EQ(calls[0]["arguments"], nlohmann::json::array({"devmgmt.msc"}));
}

}  // namespace
}  // namespace orvek
