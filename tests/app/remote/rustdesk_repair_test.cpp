/*
 * Checks how RustDeskRepair finds what keeps remote support from being ready, asks sc.exe about
 * the service and runs the installed PowerShell script. StandInWindows supplies the machine: its
 * variables give the folders, its control files decide what each program answers, and its call log
 * records every program started with its arguments. The fixture builds one launcher, environment,
 * RustDeskAgent and RustDeskRepair over that tree. All of them share a TaskScope, which TearDown
 * must see drained. Each test first writes control files or a repair plan, then runs a coroutine
 * through runTask and reads back the message or the recorded calls.
 */
#include "remote/rustdesk_repair.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "platform/qt/qt_process_launcher.h"
#include "platform/small_file.h"
#include "platform/task_scope.h"
#include "platform/windows_path.h"
#include "program_folder_environment.h"
#include "remote/remote_support_failure.h"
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

// planRepair, the agent and the repair all use this host, so a readiness file that names another
// host is reported as set up for the wrong server.
constexpr char kHost[] = "rd.orvek.test";

// What a repair's failure names.
QString failureOf(QCoro::Task<void> task) {
    // Only RemoteSupportFailure is caught and turned into its message; any other exception leaves
    // this helper and fails the test.
    try {
        runTask(std::move(task));
    } catch (const RemoteSupportFailure& failure) {
        return failure.message();
    }
    // A repair that finishes returns this text, so a test expecting a failure shows a readable
    // difference instead of an empty string.
    return QStringLiteral("(no failure)");
}

// Rules of repairFailureStage, one row each: the first marker wins, and the bracketed stage may
// hold up to 100 characters of any text without a line break, inner brackets included. The tag is
// case-sensitive and takes exactly one space before the bracket.
TEST(RepairOutputRules, StageMarker) {
    // The longest stage that is accepted; one more x makes 101 characters, and that row yields no
    // stage.
    const QString hundred(100, u'x');
    const struct {
        QString output;
        std::optional<QString> stage;
    } cases[] = {
        {"ORVEK_RUSTDESK_ERROR [service-install]", "service-install"},
        {"a\r\nORVEK_RUSTDESK_ERROR [один этап]\r\nORVEK_RUSTDESK_ERROR [second]", "один этап"},
        {"ORVEK_RUSTDESK_ERROR [" + hundred + "]", hundred},
        {"ORVEK_RUSTDESK_ERROR [" + hundred + "x]", std::nullopt},
        {"ORVEK_RUSTDESK_ERROR []", std::nullopt},
        {"ORVEK_RUSTDESK_ERROR [line\nbreak]", std::nullopt},
        {"orvek_rustdesk_error [lower case]", std::nullopt},
        {"ORVEK_RUSTDESK_ERROR  [two blanks]", std::nullopt},
        {"ORVEK_RUSTDESK_ERROR [a[b]", "a[b"},
        {"no marker at all", std::nullopt},
    };
    // Streaming the output into the assertion names the row that failed.
    for (const auto& c : cases) {
        EXPECT_EQ(repairFailureStage(c.output), c.stage) << c.output.toStdString();
    }
}

// Rules of serviceQueryShowsRunning: some line must hold STATE, optional blanks, a colon and the
// number 4 standing alone. The word RUNNING is not needed, 40 does not count, the colon is
// required, and empty output means not running.
TEST(RepairOutputRules, ServiceStateLine) {
    const struct {
        const char* answer;
        bool running;
    } cases[] = {
        {"SERVICE_NAME: RustDesk\r\n        STATE              : 4  RUNNING \r\n", true},
        {"STATE : 4", true},
        {"STATE :4\t(RUNNING)", true},
        {"a\n\nSTATE: 4\r\nb", true},
        {"STATE              : 1  STOPPED \r\n", false},
        {"STATE : 40", false},
        {"STATE 4 RUNNING", false},
        {"WIN32_EXIT_CODE    : 1077  (0x435)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serviceQueryShowsRunning(QString::fromUtf8(c.answer)), c.running) << c.answer;
    }
}

// The repair against a stand-in tree with the client installed under
// Program Files\ORVEK Service and the stand-in agent with its service.
class RustDeskRepairTest : public testing::Test {
protected:
    // Stops early if the tree could not be built or the installed script is missing, then writes
    // an empty plan so every test starts from a repair that succeeds.
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        ASSERT_TRUE(isRegularFile(script()));
        planRepair({});
    }
    // Repairs that outlive their caller go on inside tasks_; close waits up to 15000 ms for them
    // to end, and the test fails if they do not.
    void TearDown() override { EXPECT_TRUE(tasks_.close(QDeadlineTimer(15000))); }

    QString variable(const char* name) const { return windows_.variables()[name]; }
    // Uses backslashes because the agent's environment gets the native form of this folder as its
    // program folder, and the expected script path is built from it.
    QString installFolder() const { return variable("ProgramFiles") + "\\ORVEK Service"; }
    QString script() const { return installFolder() + "\\remote\\ConfigureRustDesk.ps1"; }
    // Used only by the test's own file calls; setupLog below keeps backslashes because it is
    // compared with the text the repair builds.
    QString setupFolder() const { return variable("ProgramData") + "/ORVEK Service"; }
    QString setupLog() const {
        return variable("ProgramData") + "\\ORVEK Service\\rustdesk-setup.log";
    }
    void writeReadiness(const QByteArray& bytes) const {
        writeFile(setupFolder() + "/rustdesk-ready.json", bytes);
    }
    // The stand-in repair's plan; it always sets up for this test's host.
    void planRepair(nlohmann::json plan) const {
        // The host is set last, so a plan passed in by a test cannot point the repair at another
        // server.
        plan["host"] = kHost;
        ASSERT_TRUE(windows_.setControlFile("rustdesk-repair.json", plan.dump().c_str()));
    }
    // Keeps the recorded calls in the order they were made; tests read the count and the last
    // element's arguments.
    std::vector<nlohmann::json> callsOf(const std::string& program) const {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& call : windows_.calls()) {
            if (call["program"] == program) {
                found.push_back(call);
            }
        }
        return found;
    }
    // Asks about the RustDesk.exe the agent finds at the moment of the call, so deleting the file
    // or changing variables between calls changes the answer.
    std::optional<QString> problem() {
        return runTask(repair_.readinessProblem(agent_.findInstalledRustDesk()));
    }

    StandInWindows windows_;
    TaskScope tasks_;
    QtProcessLauncher launcher_;
    // Declared after windows_, and members are built in declaration order, so installFolder() can
    // already read the tree's variables here.
    test::ProgramFolderEnvironment environment_{toNativePath(installFolder())};
    // The short limits keep the tests fast; ServiceRunsOnlyWhenScSaysStateFour relies on the 1500
    // ms service query limit to give up on a stalled sc.exe.
    RustDeskAgent agent_{launcher_, environment_, kHost, {.liveIdLimit = 2000ms}};
    RustDeskRepair repair_{{launcher_, environment_, agent_, tasks_},
                           kHost,
                           {.serviceQuery = 1500ms, .repairWait = 10s}};
};

// Changes one condition at a time and keeps the earlier state each time, so the order in which
// messages replace one another shows which check comes first.
TEST_F(RustDeskRepairTest, ReadinessMessagesInTheirOrder) {
    const QString notConfirmed =
        "Нет подтверждения завершённой настройки RustDesk (rustdesk-ready.json).";
    const QString unreadable =
        "Не удалось прочитать подтверждение настройки RustDesk. Проверьте доступ к папке "
        "ProgramData\\ORVEK Service.";
    // A fresh tree has no readiness file yet.
    EXPECT_EQ(problem(), notConfirmed);

    writeReadiness(test::completeRustDeskSetup().dump().c_str());
    EXPECT_EQ(problem(), std::nullopt);

    // A complete setup for a different host is reported with the expected host named in the
    // message.
    writeReadiness(test::completeRustDeskSetup("other.example").dump().c_str());
    EXPECT_EQ(problem(),
              "RustDesk ещё не настроен на сервер ORVEK rd.orvek.test. Повторите установку ORVEK "
              "Service для обновления настроек службы.");
    // ready given as the string "true" instead of a boolean counts as an unfinished setup, not as
    // an unreadable file.
    nlohmann::json unfinished = test::completeRustDeskSetup();
    unfinished["ready"] = "true";
    writeReadiness(unfinished.dump().c_str());
    EXPECT_EQ(problem(), "Настройка системной службы RustDesk не завершена или устарела.");

    // A truncated document and a byte that is not valid UTF-8 are both reported as unreadable.
    for (const QByteArray& bad : {QByteArray("{\"ready\": tr"), QByteArray("{\"a\": \"\xff\"}")}) {
        writeReadiness(bad);
        EXPECT_EQ(problem(), unreadable) << bad.toStdString();
    }
    // Something at the path that cannot be read as a file.
    QFile::remove(setupFolder() + "/rustdesk-ready.json");
    // mkpath leaves a directory where the file was, so opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(setupFolder() + "/rustdesk-ready.json"));
    EXPECT_EQ(problem(), unreadable);

    {
        // An empty ProgramData leaves no path for the readiness file; the old value returns when
        // programData leaves the block.
        ScopedVariable programData("ProgramData", "");
        EXPECT_EQ(problem(), "Windows не предоставила путь ProgramData для проверки RustDesk.");
        // The service is asked first.
        ASSERT_TRUE(windows_.setControlFile("services/RustDesk", "stopped\n"));
        // A stopped service replaces the ProgramData message even though ProgramData is still
        // empty.
        EXPECT_EQ(problem(), "Системная служба RustDesk отсутствует или не запущена.");
    }
    // With no executable found, that message comes first and no other check is made.
    EXPECT_EQ(runTask(repair_.readinessProblem(std::nullopt)),
              "Файл RustDesk.exe не найден: модуль удалённой помощи не установлен.");
}

// The readiness file and the setup log shown beside it lie in the one folder
// that ProgramData names, however the variable is written; failures name the
// log after their own text.
TEST_F(RustDeskRepairTest, ReadinessFileAndSetupLogShareTheProgramDataFolder) {
    // The readiness file is valid, so in each row only the ProgramData variable decides the
    // outcome.
    writeReadiness(test::completeRustDeskSetup().dump().c_str());
    const QString folder = variable("ProgramData");
    // When ProgramData is blank or unset, the log is named under this fixed path, while the
    // readiness file then has no path at all and the agent reports a problem.
    const QString fallbackLog =
        QStringLiteral("C:\\ProgramData\\ORVEK Service\\rustdesk-setup.log");
    const struct {
        const char* what;
        std::optional<QByteArray> value;
        bool ready;
        QString log;
    } cases[] = {
        {"as set", folder.toUtf8(), true, setupLog()},
        {"with spaces around", ("  " + folder + " ").toUtf8(), true, setupLog()},
        {"blank", QByteArray("  "), false, fallbackLog},
        {"unset", std::nullopt, false, fallbackLog},
    };
    // Blanks around the value are trimmed, so the padded row names the same folder as the plain
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds for one row only; std::nullopt removes the variable.
        ScopedVariable programData("ProgramData", c.value);
        EXPECT_EQ(repair_.setupLog(), c.log);
        // Every setup failure ends with the log, one way.
        EXPECT_EQ(repair_.withLog("Служба не запущена."),
                  "Служба не запущена. Журнал: " + c.log + ".");
        const std::optional<QString> readiness = agent_.readinessFile();
        EXPECT_EQ(readiness.has_value(), c.ready);
        if (readiness) {
            EXPECT_EQ(*readiness, folder + "\\ORVEK Service\\rustdesk-ready.json");
        }
        // problem() is called a second time only to print the message when the check fails.
        EXPECT_EQ(problem() == std::nullopt, c.ready) << problem().value_or("ready").toStdString();
    }
}

// The service counts as running only when sc.exe's reply shows state 4. A stopped service, a
// missing one, a stalled query and a missing Windows folder all read as not running.
TEST_F(RustDeskRepairTest, ServiceRunsOnlyWhenScSaysStateFour) {
    EXPECT_TRUE(runTask(repair_.isServiceRunning()));
    // The query names the service exactly: query RustDesk.
    EXPECT_EQ(callsOf("sc.exe").back()["arguments"], nlohmann::json({"query", "RustDesk"}));

    ASSERT_TRUE(windows_.setControlFile("services/RustDesk", "stopped\n"));
    EXPECT_FALSE(runTask(repair_.isServiceRunning()));
    ASSERT_TRUE(QFile::remove(windows_.root() + "/.winstubs/services/RustDesk"));
    EXPECT_FALSE(runTask(repair_.isServiceRunning()));  // exit code 1060

    ASSERT_TRUE(windows_.setControlFile("services/RustDesk", "running\n"));
    // sc.exe is made to stall for 30 s; the 1500 ms serviceQuery limit must give up within the
    // wallClockBound(4000) wall time, and a query that gave up reads as not running.
    windows_.setBehaviour("sc.exe", {{"delay_ms", 30000}});
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(repair_.isServiceRunning()));
    EXPECT_LT(clock.elapsed(), test::wallClockBound(4000));

    // Never a bare name: without the Windows folder it is C:\Windows.
    windows_.setBehaviour("sc.exe", nlohmann::json::object());
    ScopedVariable windowsFolder("WINDIR", std::nullopt);
    // The service control file still says running, so false here means the query could not run
    // from the fallback folder.
    EXPECT_FALSE(runTask(repair_.isServiceRunning()));
}

TEST_F(RustDeskRepairTest, RepairRunsTheInstalledScriptAndLeavesTheAgentReady) {
    // Removing the executable first, with the same check passing after the repair, shows that the
    // script's run puts RustDesk.exe and its readiness confirmation in place.
    QFile::remove(variable("ProgramFiles") + "/RustDesk/RustDesk.exe");
    EXPECT_EQ(problem(), "Файл RustDesk.exe не найден: модуль удалённой помощи не установлен.");

    runTask(repair_.repair());
    EXPECT_EQ(problem(), std::nullopt);
    EXPECT_FALSE(repair_.isRepairRunning());
    // Exactly one PowerShell start. Its last argument is the installed folder's native path joined
    // with the script's relative path, and the flags ask for no profile, no prompts and a hidden
    // window.
    const std::vector<nlohmann::json> runs = callsOf("powershell.exe");
    ASSERT_EQ(runs.size(), 1u);
    const nlohmann::json expected = {
        "-NoLogo",
        "-NoProfile",
        "-NonInteractive",
        "-WindowStyle",
        "Hidden",
        "-ExecutionPolicy",
        "Bypass",
        "-File",
        joinWindowsPath(toNativePath(installFolder()), "remote\\ConfigureRustDesk.ps1")
            .toStdString()};
    EXPECT_EQ(runs.front()["arguments"], expected);
}

TEST_F(RustDeskRepairTest, AScriptInTheWorkingFolderIsNotRun) {
    // A script is planted under the working folder and the installed one is deleted; the repair
    // must report the script as missing instead of running the relative path.
    QTemporaryDir working;
    writeFile(working.path() + "/remote/ConfigureRustDesk.ps1", "# planted\n");
    const QString before = QDir::currentPath();
    QDir::setCurrent(working.path());
    ASSERT_TRUE(QFile::remove(toNativePath(script())));

    EXPECT_EQ(failureOf(repair_.repair()),
              "В ORVEK Service отсутствует файл восстановления RustDesk. Установите актуальный "
              "ORVEK Service поверх текущей версии.");
    QDir::setCurrent(before);
    // Nothing was started, and no repair is left marked as running.
    EXPECT_TRUE(callsOf("powershell.exe").empty());
    EXPECT_FALSE(repair_.isRepairRunning());
}

// Each row plans a failing script. The message gives the exit code, the stage when a marker lies
// in the last 8192 characters of either stream, and the setup log. In the late row, 27 marker
// characters plus 8000 y's make 8027, which is under 8192.
TEST_F(RustDeskRepairTest, AFailedScriptNamesItsCodeStageAndLog) {
    const QString tail = "). Если запрос прав был отменён, повторите и подтвердите его. Журнал: ";
    const struct {
        const char* name;
        nlohmann::json plan;
        QString message;
    } cases[] = {
        {"stage on standard error",
         {{"exit_code", 1}, {"stage", "service-install"}},
         "Windows не завершила восстановление RustDesk (код 1, этап: service-install" + tail},
        {"stage on standard output",
         {{"exit_code", 77}, {"stdout", "step\r\nORVEK_RUSTDESK_ERROR [uac]\r\n"}},
         "Windows не завершила восстановление RustDesk (код 77, этап: uac" + tail},
        {"no marker",
         {{"exit_code", 1}},
         "Windows не завершила восстановление RustDesk (код 1" + tail},
        // Only the last 8192 characters of each stream are searched.
        {"marker before the last 8192 characters",
         {{"exit_code", 5}, {"stdout", "ORVEK_RUSTDESK_ERROR [early]\n" + std::string(8192, 'x')}},
         "Windows не завершила восстановление RustDesk (код 5" + tail},
        // Each stream fills its pipe many times over: both are read at once.
        {"both streams long",
         {{"exit_code", 9},
          {"stdout", std::string(300000, 'o')},
          {"stderr", std::string(300000, 'e') + "ORVEK_RUSTDESK_ERROR [tail]"}},
         "Windows не завершила восстановление RustDesk (код 9, этап: tail" + tail},
        {"marker within the last 8192 characters",
         {{"exit_code", 5},
          {"stdout",
           std::string(20000, 'x') + "ORVEK_RUSTDESK_ERROR [late]" + std::string(8000, 'y')}},
         "Windows не завершила восстановление RustDesk (код 5, этап: late" + tail},
    };
    // planRepair replaces the whole plan, so no field carries over from the previous row.
    for (const auto& c : cases) {
        planRepair(c.plan);
        EXPECT_EQ(failureOf(repair_.repair()).toStdString(),
                  (c.message + setupLog() + ".").toStdString())
            << c.name;
    }
}

// Deleting powershell.exe under WINDIR makes the start itself fail. That failure has its own
// message with the log and leaves no repair marked as running.
TEST_F(RustDeskRepairTest, PowerShellThatCannotStartNamesTheLog) {
    ASSERT_TRUE(
        QFile::remove(variable("WINDIR") + "/System32/WindowsPowerShell/v1.0/powershell.exe"));
    EXPECT_EQ(failureOf(repair_.repair()),
              "Не удалось запустить восстановление RustDesk через Windows PowerShell. Проверьте "
              "разрешение запуска PowerShell. Журнал: " +
                  setupLog() + ".");
    EXPECT_FALSE(repair_.isRepairRunning());
}

// A repair with only 300 ms of patience gives up while a 2.5 s script goes on. The script keeps
// the single repair slot until it ends, a second call is refused meanwhile, and afterwards the
// slot is free again.
TEST_F(RustDeskRepairTest, OneRepairAtATimeAlsoAfterTheCallerGaveUp) {
    // Built on the fixture's tasks_, so its script keeps running in the shared scope after
    // repair() has returned.
    RustDeskRepair impatient{
        {launcher_, environment_, agent_, tasks_}, kHost, {.repairWait = 300ms}};
    // Its runs go on in the task scope: they end before it goes, also when a
    // check below fails.
    const auto runsEnd = qScopeGuard([&] {
        // The wait's result is ignored; the guard only holds the test until the run in the
        // background has ended.
        static_cast<void>(QTest::qWaitFor([&] { return !impatient.isRepairRunning(); }, 15000));
    });
    planRepair({{"delay_ms", 2500}});
    const QString log = setupLog() + ".";
    // The message says 10 minutes even though repairWait is 300 ms here, so its text does not
    // follow the configured wait.
    EXPECT_EQ(failureOf(impatient.repair()),
              "Восстановление RustDesk не подтвердило завершение за 10 минут. Установка может "
              "продолжаться; дождитесь её завершения. Журнал: " +
                  log);
    // The script was neither stopped nor forgotten.
    EXPECT_TRUE(impatient.isRepairRunning());
    // The refused call starts nothing: the recorded PowerShell starts stay at one.
    EXPECT_EQ(failureOf(impatient.repair()),
              "Восстановление RustDesk ещё выполняется. Дождитесь завершения и повторите "
              "проверку. Журнал: " +
                  log);
    EXPECT_TRUE(QTest::qWaitFor([&] { return callsOf("powershell.exe").size() == 1u; }, 10000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !impatient.isRepairRunning(); }, 10000));
    // The slot is free again: the script runs once more, whether or not it
    // ends within this caller's patience.
    planRepair({});
    // The outcome is ignored: with an empty plan the run may or may not end within 300 ms, and a
    // second PowerShell start is what this checks.
    failureOf(impatient.repair());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !impatient.isRepairRunning(); }, 10000));
    EXPECT_EQ(callsOf("powershell.exe").size(), 2u);
}

}  // namespace
}  // namespace orvek
