#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "stand_in_process.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::Outcome;
using test::runStandIn;
using test::StandInWindows;
using Json = nlohmann::json;

const char kRunKey[] = R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run)";
// Line ends are \r\n as on Windows; the same text is expected both for a missing key and for a
// missing value.
const char kNotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.\r\n";

// reg.exe and the branding scripts share the tree's registry file.
class DesktopInfoStandInsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        // mkpath(".") creates every missing folder on the path down to the scripts folder.
        ASSERT_TRUE(QDir(scripts_).mkpath("."));
        for (const char* name : {"Install.ps1", "Uninstall.ps1"}) {
            // Opening for writing creates the file empty; nothing here reads its content.
            QFile script(scripts_ + name);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        }
    }

    Outcome query(const QString& key, const QString& value) const {
        return runStandIn(windows_.variables()["SystemRoot"] + "/System32/reg.exe",
                          {"query", key, "/v", value});
    }
    // The fixed PowerShell switches come first, then -File and the path, then the script's own
    // parameters.
    Outcome runScript(const QString& path, const QStringList& parameters = {}) const {
        return runStandIn(
            windows_.variables()["SystemRoot"] + "/System32/WindowsPowerShell/v1.0/powershell.exe",
            QStringList{"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                        "-WindowStyle", "Hidden", "-File", path} +
                parameters);
    }
    bool setRegistry(const Json& keys) const {
        return windows_.setControlFile("registry.json", QByteArray::fromStdString(keys.dump()));
    }
    // A null Json when the file is missing or cannot be opened.
    Json wallpaper() const {
        QFile file(windows_.root() + "/.winstubs/wallpaper.json");
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    StandInWindows windows_;
    // Members are built in declaration order, so windows_ already names its temporary folder when
    // this path is formed.
    const QString scripts_ = windows_.root() + "/Program Files/ORVEK Service/desktop_info/";
};

TEST_F(DesktopInfoStandInsTest, RegistryQueryAnswersInRegExeFormat) {
    ASSERT_TRUE(
        setRegistry({{kRunKey,
                      {{"ORVEK Desktop Info", {{"type", "REG_SZ"}, {"data", "C:\\a b.exe"}}},
                       {"Count", {{"type", "REG_DWORD"}, {"data", 26}}}}}}));
    const QString run = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";

    // Value names match regardless of case: "orvek desktop info" finds the value, and the output
    // shows its stored spelling.
    Outcome found = query(run, "orvek desktop info");
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.output,
              "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
              "    ORVEK Desktop Info    REG_SZ    C:\\a b.exe\r\n\r\n")
        << "the key as asked with its root spelt out, the value's stored name";
    EXPECT_TRUE(found.errorOutput.isEmpty());

    // Key paths also match regardless of case and are echoed as asked; REG_DWORD data 26 prints as
    // hex 0x1a.
    found = query(R"(HKEY_CURRENT_USER\software\microsoft\windows\currentversion\run)", "COUNT");
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.output,
              "\r\nHKEY_CURRENT_USER\\software\\microsoft\\windows\\currentversion\\run\r\n"
              "    Count    REG_DWORD    0x1a\r\n\r\n");

    const struct {
        QString key;
        QString value;
        QByteArray error;
    } failures[] = {
        {run, "ORVEK Desktop", kNotFound},
        {run + "Once", "ORVEK Desktop Info", kNotFound},
        {R"(HKXX\Software)", "ORVEK Desktop Info",
         "ERROR: Invalid key name.\r\nType \"REG QUERY /?\" for usage.\r\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.key.toStdString());
        const Outcome outcome = query(f.key, f.value);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.output.isEmpty());
        EXPECT_EQ(outcome.errorOutput, f.error);
    }

    // A value given as an array instead of an object makes reg.exe exit 2, and reg.exe add exits 2
    // as well.
    ASSERT_TRUE(windows_.setControlFile("registry.json", R"({"HKEY_CURRENT_USER\\X": [1]})"));
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 2) << "a broken test setup shows";
    EXPECT_EQ(runStandIn(windows_.variables()["SystemRoot"] + "/System32/reg.exe",
                         {"add", run, "/v", "x"})
                  .exitCode,
              2);
}

TEST_F(DesktopInfoStandInsTest, InstallAndUninstallSwitchTheValueAndTheWallpaper) {
    const QString run = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
    const Json original = Json{{"wallpaper", "C:\\Users\\customer\\Pictures\\cat.jpg"}};
    ASSERT_TRUE(
        windows_.setControlFile("wallpaper.json", QByteArray::fromStdString(original.dump())));

    // The client's path is Windows text below the program's folder.
    QString install = scripts_ + "Install.ps1";
    // Backslashes after the program folder make a mixed path that must still reach the same script
    // file.
    install.replace("ORVEK Service/", "ORVEK Service\\").replace("desktop_info/", "desktop_info\\");
    // With -ForceEnable the install writes the Run value and swaps in another wallpaper, keeping
    // the previous one as saved_wallpaper.
    EXPECT_EQ(runScript(install, {"-ForceEnable"}).exitCode, 0);
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 0);
    EXPECT_EQ(wallpaper()["saved_wallpaper"], original["wallpaper"]);
    EXPECT_NE(wallpaper()["wallpaper"], original["wallpaper"]);

    // A second install must not overwrite saved_wallpaper with its own picture.
    EXPECT_EQ(runScript(scripts_ + "Install.ps1").exitCode, 0) << "again, without the switch";
    EXPECT_EQ(wallpaper()["saved_wallpaper"], original["wallpaper"])
        << "the branded picture never replaces the kept one";

    // Uninstall removes the value and puts the wallpaper file back to exactly its first content; a
    // second uninstall still exits 0.
    EXPECT_EQ(runScript(scripts_ + "Uninstall.ps1").exitCode, 0);
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 1);
    EXPECT_EQ(wallpaper(), original);
    EXPECT_EQ(runScript(scripts_ + "Uninstall.ps1").exitCode, 0) << "nothing left to undo";

    const Outcome unknown = runScript(scripts_ + "Uninstall.ps1", {"-ForceEnable"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.errorOutput,
              "A parameter cannot be found that matches parameter name 'ForceEnable'.\r\n");
    // A path outside the program folder names no existing file, so the run fails before any work.
    const Outcome missing = runScript(windows_.root() + "/desktop_info/Install.ps1");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errorOutput.contains("-File parameter does not exist"));
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 1) << "neither did any work";
}

TEST_F(DesktopInfoStandInsTest, BehaviourFilesReplaceAScriptsWork) {
    const QString run = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
    // A behaviour with only exit_code 0 makes the install exit 0 without writing the Run value.
    windows_.setBehaviour("powershell.exe.desktop-info-install", {{"exit_code", 0}});
    EXPECT_EQ(runScript(scripts_ + "Install.ps1", {"-ForceEnable"}).exitCode, 0);
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 1) << "exited 0 without its work";

    windows_.setBehaviour("powershell.exe.desktop-info-install", {{"exit_code", 3}});
    EXPECT_EQ(runScript(scripts_ + "Install.ps1").exitCode, 3);
    // An empty behaviour object gives back the normal install, which then writes the value.
    windows_.setBehaviour("powershell.exe.desktop-info-install", Json::object());
    EXPECT_EQ(runScript(scripts_ + "Install.ps1").exitCode, 0);
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 0);

    // A failing uninstall behaviour leaves the Run value in place.
    windows_.setBehaviour("powershell.exe.desktop-info-uninstall", {{"exit_code", 4}});
    EXPECT_EQ(runScript(scripts_ + "Uninstall.ps1").exitCode, 4);
    EXPECT_EQ(query(run, "ORVEK Desktop Info").exitCode, 0);
}

}  // namespace
}  // namespace orvek
