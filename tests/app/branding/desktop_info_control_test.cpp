/*
 * Tests DesktopInfoControl, a switch that reads whether a value exists under the current user's
 * Run key and runs an install or uninstall script to change it. The tests run against a
 * StandInWindows tree that records every program call. SetUp builds the tree, places both scripts
 * in the installation folder and moves into an empty working folder; make() then builds the
 * control inside a themed window. Each test drives the switch by mouse or by an accessibility
 * action and waits until the switch replaces the progress spinner. It then checks the switch
 * state, the message's text and colour, and the recorded reg.exe and powershell.exe calls.
 * TearDown deletes the control before its window, and closes the launcher before waiting for the
 * tasks.
 */
#include "branding/ui/desktop_info_control.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "branding/ui/toggle_switch.h"
#include "controls/orvek_theme.h"
#include "controls/progress_spinner.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "program_folder_environment.h"
#include "run_task.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::StandInWindows;
using Json = nlohmann::json;

// Texts the control must show, compared exactly with the message label's text.
const char kTitle[] = "Информация ORVEK на рабочем столе";
const char kNowOn[] = "Фирменный блок ORVEK включён.";
const char kNowOff[] = "Фирменный блок выключен, исходные обои восстановлены.";
const char kFailed[] = "Не удалось изменить оформление. Переустановите ORVEK Service и повторите.";
// The Run key as it is written in the tree's registry.json; reg.exe is queried with the HKCU short
// form of the same path.
const char kRunKey[] = R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run)";

// Turns the UTF-8 constants into QString for comparison with widget texts.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// The control over the stand-in tree: reg.exe reads the tree's registry file,
// PowerShell runs the installed branding scripts. Short limits stand in for
// the product's 8 and 60 seconds.
class DesktopInfoControlTest : public testing::Test {
protected:
    // The working folder becomes current only after the scripts are placed. Tests that remove the
    // installed scripts can then place copies there to exercise the lookup in the working folder.
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        ASSERT_TRUE(working_.isValid());
        ASSERT_TRUE(placeScripts(installation()));
        // The working folder holds no scripts unless a test puts them there.
        ASSERT_TRUE(QDir::setCurrent(working_.path()));
    }
    // The order matters. The QPointer is null when a test already deleted the control, and
    // deleting null does nothing. The window goes next, then the launcher is closed and running
    // tasks get 10 seconds, and finally the original folder is restored.
    void TearDown() override {
        delete control_.data();
        window_.reset();
        launcher_.close();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(10s)));
        QDir::setCurrent(startFolder_);
    }

    // The installation folder inside the tree; environment_ passes its native-separator form to
    // the control.
    QString installation() const { return windows_.root() + "/Program Files/ORVEK Service"; }
    // Creates desktop_info under folder with Install.ps1 and Uninstall.ps1, each holding one
    // comment line; the tree's powershell.exe acts by script name. Returns false at the first
    // folder or file it cannot create.
    static bool placeScripts(const QString& folder) {
        if (!QDir(folder).mkpath("desktop_info")) {
            return false;
        }
        for (const char* name : {"Install.ps1", "Uninstall.ps1"}) {
            QFile script(folder + "/desktop_info/" + name);
            if (!script.open(QIODevice::WriteOnly)) {
                return false;
            }
            script.write("# stand-in: powershell.exe knows the script by its name\r\n");
        }
        return true;
    }
    void removeInstalledScripts() const {
        ASSERT_TRUE(QDir(installation() + "/desktop_info").removeRecursively());
    }

    // Rewrites registry.json so it holds only the Run key: with the block's value when on is true,
    // and as an empty object otherwise.
    void setBlockInRegistry(bool on) const {
        Json values = Json::object();
        if (on) {
            values["ORVEK Desktop Info"] = {{"type", "REG_SZ"}, {"data", "powershell.exe"}};
        }
        ASSERT_TRUE(windows_.setControlFile(
            "registry.json", QByteArray::fromStdString(Json{{kRunKey, values}}.dump())));
    }
    // True only when registry.json exists, has the Run key, and that key holds the block's value
    // under its exact name.
    bool blockInRegistry() const {
        const std::optional<Json> registry = controlJson("registry.json");
        return registry && registry->contains(kRunKey) &&
               (*registry)[kRunKey].contains("ORVEK Desktop Info");
    }
    // A missing file gives nullopt, while malformed content makes Json::parse throw.
    std::optional<Json> controlJson(const char* name) const {
        QFile file(windows_.root() + "/.winstubs/" + name);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return Json::parse(file.readAll().toStdString());
    }

    // Recorded calls of one program, in the order the tree lists them.
    std::vector<Json> calls(const char* program) const {
        std::vector<Json> found;
        for (const Json& call : windows_.calls()) {
            if (call["program"] == program) {
                found.push_back(call);
            }
        }
        return found;
    }
    // A recorded call's arguments as QStrings, for comparison with expected command lines.
    static QStringList arguments(const Json& call) {
        QStringList list;
        for (const Json& argument : call["arguments"]) {
            list.append(QString::fromStdString(argument.get<std::string>()));
        }
        return list;
    }

    // Replaces any earlier window with a fresh themed window and control, and shows it so that the
    // visibility checks mean something. The control's first registry read is already under way
    // when this returns.
    DesktopInfoControl& make(DesktopInfoLimits limits = kShortLimits) {
        window_ = std::make_unique<QWidget>();
        window_->resize(720, 200);
        OrvekTheme::apply(window_.get());
        // The control is parented to the window but tracked by a QPointer, so tests can delete it
        // early without TearDown deleting it twice.
        control_ = new DesktopInfoControl({launcher_, environment_, tasks_}, limits, window_.get());
        control_->resize(720, 180);
        window_->show();
        return *control_;
    }

    // Child widgets are found by object name, so these names are part of what the control must
    // keep.
    ToggleSwitch* toggle() const { return control_->findChild<ToggleSwitch*>("desktopInfoSwitch"); }
    ProgressSpinner* spinner() const {
        return control_->findChild<ProgressSpinner*>("desktopInfoProgress");
    }
    QLabel* message() const { return control_->findChild<QLabel*>("desktopInfoMessage"); }
    // The switch once it stands in place of the progress indicator.
    [[nodiscard]] bool settled() const {
        return QTest::qWaitFor([this] { return toggle()->isVisible(); }, 10000);
    }
    void expectBusy() const {
        EXPECT_FALSE(toggle()->isVisible());
        EXPECT_TRUE(spinner()->isVisible());
        // The streamed text explains the failure: a new switch must hide the previous message.
        EXPECT_FALSE(message()->isVisible()) << "the last message goes when a switch starts";
    }
    // The text colour marks the outcome: OrvekTheme::success when success is true,
    // OrvekTheme::error otherwise.
    void expectMessage(const char* text, bool success) const {
        EXPECT_TRUE(message()->isVisible());
        EXPECT_EQ(message()->text(), u(text));
        EXPECT_EQ(message()->palette().color(QPalette::WindowText),
                  success ? OrvekTheme::success : OrvekTheme::error);
    }

    // Three limits in the order DesktopInfoLimits declares them; the largest is 2000 ms, which the
    // 3000 ms and 20000 ms delays used below exceed.
    static constexpr DesktopInfoLimits kShortLimits{800ms, 1500ms, 2000ms};

    // Captured at construction, before SetUp changes the folder, so TearDown can return to it.
    const QString startFolder_ = QDir::currentPath();
    StandInWindows windows_;
    QTemporaryDir working_;
    // Declared after windows_, which installation() reads, so the initialisation order keeps this
    // valid.
    test::ProgramFolderEnvironment environment_{QDir::toNativeSeparators(installation())};
    QtProcessLauncher launcher_;
    TaskScope tasks_;
    std::unique_ptr<QWidget> window_;
    QPointer<DesktopInfoControl> control_;
};

TEST_F(DesktopInfoControlTest, ShowsTheRegistryStateOnceRead) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        bool on;
    } cases[] = {
        {"value present", [this] { setBlockInRegistry(true); }, true},
        {"value absent", [this] { setBlockInRegistry(false); }, false},
        {"no registry at all", [] {}, false},
        {"another value of the key",
         [this] {
             // A different value name under the same key must not count, so the match is on the
             // full value name.
             ASSERT_TRUE(windows_.setControlFile(
                 "registry.json",
                 QByteArray::fromStdString(
                     Json{{kRunKey, {{"ORVEK Desktop", {{"type", "REG_SZ"}, {"data", "x"}}}}}}
                         .dump())));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case removes registry.json first, so one case's file never carries into the next.
        QFile::remove(windows_.root() + "/.winstubs/registry.json");
        c.setUp();
        make();
        // Right after make(), the first read is still running, so only the spinner shows.
        EXPECT_FALSE(toggle()->isVisible()) << "nothing is known before the read ends";
        EXPECT_TRUE(spinner()->isVisible());
        ASSERT_TRUE(settled());
        EXPECT_FALSE(spinner()->isVisible());
        EXPECT_EQ(toggle()->isChecked(), c.on);
        EXPECT_FALSE(message()->isVisible());
        // Deleted inside the loop so each case starts with one fresh control; TearDown then finds
        // the QPointer null.
        delete control_.data();
    }
    const std::vector<Json> queries = calls("reg.exe");
    // One query per case, including the case with no registry file.
    ASSERT_EQ(queries.size(), std::size(cases));
    EXPECT_EQ(arguments(queries.front()),
              (QStringList{"query", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)", "/v",
                           "ORVEK Desktop Info"}));
    // Reading the state alone must never run PowerShell.
    EXPECT_TRUE(calls("powershell.exe").empty()) << "reading runs no script";
}

// With the value present, only a failed read can show off.
TEST_F(DesktopInfoControlTest, ReadThatFailsCountsAsOff) {
    setBlockInRegistry(true);
    const struct {
        const char* name;
        std::function<void()> setUp;
    } cases[] = {
        {"reg.exe fails",
         [this] {
             // Nothing here clears a behaviour between cases; each case sets what it needs before
             // make().
             windows_.setBehaviour("reg.exe", {{"exit_code", 5}});
         }},
        {"reg.exe hangs past its limit",
         [this] {
             windows_.setBehaviour("reg.exe", {{"delay_ms", 20000}});
         }},
        {"reg.exe missing",
         [this] { ASSERT_TRUE(QFile::remove(windows_.root() + "/Windows/System32/reg.exe")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        make();
        ASSERT_TRUE(settled());
        EXPECT_FALSE(toggle()->isChecked());
        EXPECT_FALSE(message()->isVisible());
        delete control_.data();
    }
    // The missing reg.exe made no call: the last one is the one that hung.
    const std::vector<Json> queries = calls("reg.exe");
    // Only the exit-code case and the hang case reached reg.exe, because the missing program
    // records no call.
    ASSERT_EQ(queries.size(), 2u);
    // The pid of the hung query's process, which must disappear within 5 s once its limit passes.
    const qint64 hung = queries.back()["pid"];
    EXPECT_TRUE(QTest::qWaitFor([hung] { return !StandInWindows::processExists(hung); }, 5000))
        << "a query past its limit is ended";
}

// Any exit of reg.exe, a crash included, is an answer: only the value's
// presence (exit code 0) means on. No answer at all is a failure.
TEST_F(DesktopInfoControlTest, ReadTakesEveryExitAsAnAnswer) {
    setBlockInRegistry(true);
    const QString regExe = windows_.root() + "/Windows/System32/reg.exe";
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::optional<bool> on;  // none: the read fails
    } cases[] = {
        {"value found", [] {}, true},
        {"other exit code",
         [this] {
             windows_.setBehaviour("reg.exe", {{"exit_code", 1}});
         },
         false},
        {"past its limit",
         [this] {
             windows_.setBehaviour("reg.exe", {{"delay_ms", 20000}});
         },
         {}},
        {"crash",
         [&regExe] {
             // Replaces reg.exe with a shell script that sends itself SIGSEGV, so the process ends
             // by a signal rather than an exit code; this must still read as off.
             ASSERT_TRUE(QFile::remove(regExe));
             QFile crashing(regExe);
             ASSERT_TRUE(crashing.open(QIODevice::WriteOnly));
             crashing.write("#!/bin/sh\nkill -SEGV $$\n");
             crashing.close();
             ASSERT_TRUE(
                 crashing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
         },
         false},
        {"missing", [&regExe] { QFile::remove(regExe); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        // DesktopInfo is used directly rather than through the control, so a failed read shows as
        // a thrown DesktopInfoFailure instead of an off switch.
        const DesktopInfo info(launcher_, environment_, tasks_, kShortLimits);
        if (c.on) {
            EXPECT_EQ(test::runTask(info.readEnabled()), *c.on);
        } else {
            EXPECT_THROW(test::runTask(info.readEnabled()), DesktopInfoFailure);
        }
    }
}

TEST_F(DesktopInfoControlTest, SwitchesOnAndOffThroughTheInstalledScripts) {
    make();
    ASSERT_TRUE(settled());
    ASSERT_FALSE(toggle()->isChecked());

    // A click starts the install script, which hides the switch and message and shows the spinner
    // until it ends.
    QTest::mouseClick(toggle(), Qt::LeftButton);
    expectBusy();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toggle()->isChecked());
    expectMessage(kNowOn, true);
    EXPECT_TRUE(blockInRegistry());

    const QString scripts = installation() + "/desktop_info/";
    std::vector<Json> scriptRuns = calls("powershell.exe");
    ASSERT_EQ(scriptRuns.size(), 1u);
    // The install runs hidden, without profile or logo, with the execution policy bypassed and
    // -ForceEnable after the script path.
    EXPECT_EQ(
        arguments(scriptRuns[0]),
        (QStringList{"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                     "-WindowStyle", "Hidden", "-File", scripts + "Install.ps1", "-ForceEnable"}));
    const Json wallpaper = controlJson("wallpaper.json").value_or(Json());
    // The install records the wallpaper that was in place, which the uninstall later puts back.
    EXPECT_EQ(wallpaper["saved_wallpaper"], R"(C:\Windows\Web\Wallpaper\Windows\img0.jpg)");

    QTest::mouseClick(toggle(), Qt::LeftButton);
    expectBusy();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(toggle()->isChecked());
    expectMessage(kNowOff, true);
    EXPECT_FALSE(blockInRegistry());
    EXPECT_EQ(controlJson("wallpaper.json").value_or(Json()),
              (Json{{"wallpaper", R"(C:\Windows\Web\Wallpaper\Windows\img0.jpg)"}}))
        << "the customer's wallpaper is back";

    scriptRuns = calls("powershell.exe");
    ASSERT_EQ(scriptRuns.size(), 2u);
    EXPECT_EQ(arguments(scriptRuns[1]),
              (QStringList{"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass",
                           "-WindowStyle", "Hidden", "-File", scripts + "Uninstall.ps1"}));
    // Three reads: one when the control is made and one after each of the two switches.
    EXPECT_EQ(calls("reg.exe").size(), 3u) << "one read at start, one after each switch";
}

TEST_F(DesktopInfoControlTest, FindsTheScriptsInTheWorkingFolderWhenNotBesideTheProgram) {
    removeInstalledScripts();
    ASSERT_TRUE(placeScripts(working_.path()));
    make();
    ASSERT_TRUE(settled());
    QTest::mouseClick(toggle(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toggle()->isChecked());
    expectMessage(kNowOn, true);
    const std::vector<Json> scriptRuns = calls("powershell.exe");
    ASSERT_EQ(scriptRuns.size(), 1u);
    // Index 8 is the argument after -File, i.e. the script path, which here points into the
    // working folder.
    EXPECT_EQ(arguments(scriptRuns[0])[8], working_.path() + "/desktop_info/Install.ps1");
}

TEST_F(DesktopInfoControlTest, WithoutScriptsTheSwitchFailsAndShowsTheRealState) {
    removeInstalledScripts();
    make();
    ASSERT_TRUE(settled());
    QTest::mouseClick(toggle(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(toggle()->isChecked());
    expectMessage(kFailed, false);
    // With no script in either folder, PowerShell is never started, yet the state is still read
    // again and shown as off.
    EXPECT_TRUE(calls("powershell.exe").empty());
    EXPECT_EQ(calls("reg.exe").size(), 2u) << "the state is read again";
}

// The message names the state the registry shows after the script, red when
// it is not the one asked for; a failure gives the failure message and the
// state read afresh.
TEST_F(DesktopInfoControlTest, OutcomeOfAScriptRun) {
    const struct {
        const char* name;
        bool startOn;
        std::function<void()> setUp;
        bool endOn;
        const char* message;
        bool success;
    } cases[] = {
        {"install exits 0 without the value", false,
         [this] {
             windows_.setBehaviour("powershell.exe.desktop-info-install", {{"exit_code", 0}});
         },
         false, kNowOff, false},
        {"uninstall exits 0 leaving the value", true,
         [this] {
             windows_.setBehaviour("powershell.exe.desktop-info-uninstall", {{"exit_code", 0}});
         },
         true, kNowOn, false},
        {"install fails", false,
         [this] {
             windows_.setBehaviour("powershell.exe.desktop-info-install", {{"exit_code", 1}});
         },
         false, kFailed, false},
        {"uninstall fails", true,
         [this] {
             windows_.setBehaviour("powershell.exe.desktop-info-uninstall", {{"exit_code", 7}});
         },
         true, kFailed, false},
        {"the state cannot be read after a good install", false,
         [this] {
             // The install succeeds, but the read after it hangs past the limit, which counts as a
             // failure.
             windows_.setBehaviour("reg.exe", {{"delay_ms", 20000}});
         },
         false, kFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears every behaviour file so each case starts from the tree's defaults, then recreates
        // the empty folder.
        QDir(windows_.root() + "/.winstubs/behaviour").removeRecursively();
        QDir().mkpath(windows_.root() + "/.winstubs/behaviour");
        setBlockInRegistry(c.startOn);
        make();
        ASSERT_TRUE(settled());
        ASSERT_EQ(toggle()->isChecked(), c.startOn);
        // The behaviour is set only after the first read has settled, so the start state is read
        // normally and only later runs are affected.
        c.setUp();
        QTest::mouseClick(toggle(), Qt::LeftButton);
        expectBusy();
        ASSERT_TRUE(settled());
        EXPECT_EQ(toggle()->isChecked(), c.endOn);
        expectMessage(c.message, c.success);
        delete control_.data();
    }
}

// The script is cut off by the limit, not stopped: it finishes its work
// later, which the control does not watch for.
TEST_F(DesktopInfoControlTest, ScriptPastItsLimitFailsAndIsLeftToFinish) {
    make();
    ASSERT_TRUE(settled());
    // A 3000 ms install outlasts the largest short limit of 2000 ms.
    windows_.setBehaviour("powershell.exe.desktop-info-install", {{"delay_ms", 3000}});
    QTest::mouseClick(toggle(), Qt::LeftButton);
    expectBusy();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(toggle()->isChecked());
    expectMessage(kFailed, false);
    EXPECT_EQ(calls("reg.exe").size(), 2u) << "the state is read again";

    const std::vector<Json> scriptRuns = calls("powershell.exe");
    ASSERT_EQ(scriptRuns.size(), 1u);
    const qint64 script = scriptRuns[0]["pid"];
    // Still running right after the control gave up, so the limit did not kill it.
    EXPECT_TRUE(StandInWindows::processExists(script));
    ASSERT_TRUE(
        QTest::qWaitFor([script] { return !StandInWindows::processExists(script); }, 10000));
    // The script has since added the value, but the switch still shows off because nothing reads
    // the state again.
    EXPECT_TRUE(blockInRegistry());
    EXPECT_FALSE(toggle()->isChecked());
    // The task scope must empty itself, so no task is left waiting on the finished process.
    EXPECT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000))
        << "nothing waits for the script once it has ended";
}

TEST_F(DesktopInfoControlTest, ControlThatGoesWhileWorkingLeavesNothingBehind) {
    // A 300 ms read delay keeps the first read running when the control is deleted right away.
    windows_.setBehaviour("reg.exe", {{"delay_ms", 300}});
    make();
    delete control_.data();
    EXPECT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000))
        << "during the first read";

    // Removing the reg.exe behaviour file restores normal reads for the second half.
    QFile::remove(windows_.root() + "/.winstubs/behaviour/reg.exe.json");
    windows_.setBehaviour("powershell.exe.desktop-info-install", {{"delay_ms", 300}});
    make();
    ASSERT_TRUE(settled());
    QTest::mouseClick(toggle(), Qt::LeftButton);
    delete control_.data();
    EXPECT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000))
        << "during a switch";
    // Deleting the control did not stop the running install, which still added the value.
    EXPECT_TRUE(blockInRegistry()) << "the script was not stopped";
}

// The hidden switch cannot be toggled either: neither before the state is
// read nor while a switch runs does a screen reader start a second script.
TEST_F(DesktopInfoControlTest, NoScriptStartsWhileTheSwitchIsHidden) {
    make();
    // Toggles through the accessibility action interface rather than through mouse events.
    const auto toggleThroughScreenReader = [this] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle());
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    // Issued while the first read is still running and the switch is hidden, so it must start no
    // script and leave the switch off.
    toggleThroughScreenReader();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_TRUE(calls("powershell.exe").empty());

    QTest::mouseClick(toggle(), Qt::LeftButton);
    expectBusy();
    // Issued while the install runs, so only the one PowerShell run from the click may be
    // recorded.
    toggleThroughScreenReader();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toggle()->isChecked());
    expectMessage(kNowOn, true);
    EXPECT_EQ(calls("powershell.exe").size(), 1u);
}

// A screen reader finds the switch by its label, toggles it and reads the
// outcome. (Whether the outcome is announced cannot be seen here: without an
// accessibility bus Qt hands no event to anyone.)
TEST_F(DesktopInfoControlTest, ScreenReaderFindsTogglesAndReadsTheOutcome) {
    make();
    ASSERT_TRUE(settled());

    // Depth-first search from the window for a node named kTitle that is not static text. This
    // skips any label carrying the same text and finds the switch itself.
    std::function<QAccessibleInterface*(QAccessibleInterface*)> find =
        [&find](QAccessibleInterface* node) -> QAccessibleInterface* {
        if (node->text(QAccessible::Name) == u(kTitle) && node->role() != QAccessible::StaticText) {
            return node;
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* found = find(node->child(i))) {
                return found;
            }
        }
        return nullptr;
    };
    QAccessibleInterface* found = find(QAccessible::queryAccessibleInterface(window_.get()));
    ASSERT_NE(found, nullptr);
    // The node found by name must be the switch widget, not some other control.
    EXPECT_EQ(found->object(), toggle());
    EXPECT_TRUE(found->state().checkable);
    EXPECT_FALSE(found->state().checked);
    ASSERT_NE(found->actionInterface(), nullptr);
    const QStringList actions = found->actionInterface()->actionNames();
    ASSERT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction()))
        << actions.join(',').toStdString();
    found->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

    ASSERT_TRUE(settled());
    EXPECT_TRUE(found->state().checked);
    // The outcome is read from the message label's accessible name and visibility.
    QAccessibleInterface* outcome = QAccessible::queryAccessibleInterface(message());
    EXPECT_EQ(outcome->text(QAccessible::Name), u(kNowOn));
    EXPECT_FALSE(outcome->state().invisible);
}

}  // namespace
}  // namespace orvek
