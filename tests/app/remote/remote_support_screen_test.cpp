/*
 * Runs the remote support page on real services with a loopback HTTP server and loopback TCP
 * listeners for the RustDesk ID and relay ports. The HTTP server handles app registration, the
 * RustDesk ID check and the support request. The page also uses the test Windows tree with its
 * agent and repair script, and shortened limits. The fixture wires AppClientRegistration,
 * RustDeskRepair and RemoteSupport together and opens a RemoteSupportScreen over them. Tests press
 * buttons, wait for the shared task scope to empty, and check the status text, the server requests
 * made, the repairs run and the agent launches. Server replies are set under mutex_ because the
 * HTTP handlers run on the server's own threads.
 */
#include "remote/ui/remote_support_screen.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "counting_launcher.h"
#include "identity/app_client_registration.h"
#include "network_faults.h"
#include "platform/qt/qt_tcp_probe.h"
#include "platform/windows_path.h"
#include "program_folder_environment.h"
#include "rustdesk_setup.h"
#include "service_fixture.h"
#include "test_files.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// A complete profile. The test for an incomplete one passes its own.
const ClientProfile kProfile{"+77011234567", "Алия", "Ахметова", "ТОО Ромашка"};
constexpr char kHost[] = "127.0.0.1";
// The status shown while the page waits for the server to confirm the ID's registration.
const QString kChecking = QStringLiteral("Проверяем регистрацию удалённого рабочего места...");

// The shortened limits, all from the one place that holds them.
constexpr RemoteSupportLimits kLimits{.registrationWait = 1200ms,
                                      .registrationWaitAfterRepair = 3000ms,
                                      .registrationPause = 200ms,
                                      .portConnect = 1000ms,
                                      .serviceQuery = 5000ms,
                                      .repairWait = 10s};

// The ID comes from the agent alone: what the page shows when the agent
// gives none must not come from the file.
nlohmann::json completeSetup() {
    nlohmann::json setup = test::completeRustDeskSetup(kHost);
    setup.erase("rustdesk_id");
    return setup;
}

// What the loopback server answers to the ID confirmation.
struct ReadyReply {
    // The defaults answer 200 with registered true at once, a plain confirmation.
    int status = 200;
    std::string body = R"({"registered": true})";
    bool hold = false;                                       // answer only when the server goes
    std::optional<test::NetworkFault> fault = std::nullopt;  // spoils it on the way
};

// The page as the shell makes it, on the real services: the stand-in tree
// with the client installed, the stand-in agent and repair script, a
// loopback request server and loopback listeners for the RustDesk ports.
class RemoteSupportScreenTest : public test::ServiceFixture {
protected:
    // Registration always answers ok. The ID check and the request answer from ready_ and the
    // support fields, which tests change between presses.
    void SetUp() override {
        ServiceFixture::SetUp();
        server_.on("POST", "/api/app/register", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(R"({"ok": true})", "application/json");
        });
        server_.on("GET", "/api/support/rustdesk-ready",
                   [this](const httplib::Request&, httplib::Response& response) {
                       std::unique_lock lock(mutex_);
                       // The reply is copied under the lock because the wait below releases it,
                       // and a test may change ready_ meanwhile.
                       const ReadyReply reply = ready_;
                       if (reply.hold) {
                           // A held reply waits up to 20 seconds for released_flag_. TearDown and
                           // the tests set that flag so that no handler thread stays blocked.
                           released_.wait_for(lock, 20s, [this] { return released_flag_; });
                       }
                       // A fault spoils this one reply on the way back, with a one-second pace,
                       // instead of sending the plain status and body.
                       if (reply.fault) {
                           test::answerWithFault(response, *reply.fault, reply.body, 1s);
                           return;
                       }
                       response.status = reply.status;
                       response.set_content(reply.body, "application/json");
                   });
        server_.on("POST", "/api/support/request",
                   [this](const httplib::Request&, httplib::Response& response) {
                       const std::lock_guard lock(mutex_);
                       if (supportFault_) {
                           test::answerWithFault(response, *supportFault_, supportBody_, 1s);
                           return;
                       }
                       response.status = supportStatus_;
                       response.set_content(supportBody_, "application/json");
                   });
        ServiceEndpoints endpoints;
        // The ID check's limit of 400 ms is well under the 1.2 s registration wait, so a held
        // reply times out and the check is asked again within the wait.
        endpoints.rustDeskReady.timeLimit = 400ms;
        startServer(endpoints);
        // Each listener takes a free loopback port. Closing one is how a test makes that RustDesk
        // port unreachable.
        ASSERT_TRUE(idPort_.listen(QHostAddress::LocalHost));
        ASSERT_TRUE(relayPort_.listen(QHostAddress::LocalHost));
        // The services are built in this order because each later one takes the earlier ones by
        // reference. RemoteSupport needs both the repair and the registration.
        registration_ = std::make_unique<AppClientRegistration>(
            AppClientRegistration::Services{backend(), identity_, preferences_, environment_,
                                            []() -> QCoro::Task<QString> { co_return QString(); }});
        repair_ = std::make_unique<RustDeskRepair>(
            RustDeskRepair::Services{counting_, programEnvironment_, agent_, tasks_}, kHost,
            kLimits);
        support_ = std::make_unique<RemoteSupport>(
            RemoteSupport::Services{agent_, *repair_, backend(), *registration_, identity_,
                                    programEnvironment_, probe_},
            RustDeskServerAddress{kHost, idPort_.serverPort(), relayPort_.serverPort()}, kLimits);
        // Points the repair script at the loopback host.
        ASSERT_TRUE(windows_.setControlFile("rustdesk-repair.json", R"({"host": "127.0.0.1"})"));
    }

    // Any held handler is let go before the screen and the services are torn down, so that no
    // handler is left waiting out its 20 seconds.
    void TearDown() override {
        {
            const std::lock_guard lock(mutex_);
            released_flag_ = true;
        }
        released_.notify_all();
        screen_.reset();
        ServiceFixture::TearDown();
    }

    QString variable(const char* name) const { return windows_.variables()[name]; }
    // The log path as the page names it in messages, with Windows backslashes.
    QString setupLog() const {
        return variable("ProgramData") + "\\ORVEK Service\\rustdesk-setup.log";
    }
    // rustdesk-ready.json under ProgramData marks RustDesk setup as finished. With it a press
    // needs no repair, and without it the first press repairs.
    void makeReady() const {
        test::writeFile(variable("ProgramData") + "/ORVEK Service/rustdesk-ready.json",
                        completeSetup().dump().c_str());
    }
    void answerReady(ReadyReply reply) {
        const std::lock_guard lock(mutex_);
        ready_ = std::move(reply);
    }
    void answerSupport(int status, std::string body) {
        const std::lock_guard lock(mutex_);
        supportStatus_ = status;
        supportBody_ = std::move(body);
    }

    // Each call replaces screen_ and destroys any page still held there.
    RemoteSupportScreen& open(const ClientProfile& profile = kProfile) {
        screen_ = std::make_unique<RemoteSupportScreen>(
            profile, RemoteSupportPageServices{*support_, tasks_});
        screen_->resize(900, 900);
        screen_->show();
        return *screen_;
    }

    void press(const char* button) {
        auto* found = screen_->findChild<QWidget*>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }

    StatusBox* statusBox() const {
        return screen_->findChild<StatusBox*>(QStringLiteral("remoteStatus"));
    }
    QString status() const { return statusBox()->isVisible() ? statusBox()->message() : QString(); }
    // Waits only for the task scope to empty, 20 seconds by default, and returns false on timeout.
    bool settle(int timeoutMs = 20000) {
        return QTest::qWaitFor([this] { return tasks_.running() == 0; }, timeoutMs);
    }
    // Presses the button and waits for the whole operation.
    QString run(const char* button = "remoteRequest") {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void.
        press(button);
        EXPECT_TRUE(settle());
        EXPECT_FALSE(screen_->isBusy());
        return status();
    }

    // Matches by prefix, so the ID check is found even with its query string appended.
    std::vector<test::LoopbackServer::Request> requestsTo(const std::string& path) const {
        std::vector<test::LoopbackServer::Request> found;
        for (const auto& request : server_.requests()) {
            if (request.target.rfind(path, 0) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }
    // PowerShell runs of the repair script (the identity runs its own).
    std::size_t repairs() const {
        std::size_t count = 0;
        for (const nlohmann::json& call : windows_.calls()) {
            const auto& arguments = call["arguments"];
            // Only powershell.exe runs with a -File argument count as repairs. The other
            // PowerShell calls are left out.
            count +=
                call["program"] == "powershell.exe" &&
                        std::find(arguments.begin(), arguments.end(), "-File") != arguments.end()
                    ? 1
                    : 0;
        }
        return count;
    }
    // The agent's window was opened this often: each start the page made,
    // once the stand-in agent has run (a detached start may still be on its
    // way).
    int launches() const {
        const auto count = [this] {
            return static_cast<int>(
                test::fileBytes(windows_.root() + "/.winstubs/rustdesk-launches").count('\n'));
        };
        // Takes the launcher's count of detached starts first, then waits up to five seconds for
        // the agent's launch file to reach it. On timeout it returns whatever count the file
        // holds.
        const int started = counting_.detachedStarts();
        static_cast<void>(QTest::qWaitFor([&] { return count() >= started; }, 5000));
        return count();
    }

    // These are built from windows_ and launcher_, which the base fixture provides, and the
    // services made in SetUp use them by reference.
    test::ProgramFolderEnvironment programEnvironment_{
        toNativePath(windows_.variables()["ProgramFiles"] + "\\ORVEK Service")};
    test::CountingLauncher counting_{launcher_};
    RustDeskAgent agent_{launcher_, programEnvironment_, kHost, {.liveIdLimit = 3000ms}};
    QtTcpProbe probe_;
    QTcpServer idPort_;
    QTcpServer relayPort_;
    std::unique_ptr<AppClientRegistration> registration_;
    std::unique_ptr<RustDeskRepair> repair_;
    std::unique_ptr<RemoteSupport> support_;
    std::unique_ptr<RemoteSupportScreen> screen_;

    // mutex_ guards released_flag_, ready_ and the three support reply fields, which the handler
    // threads read.
    std::mutex mutex_;
    std::condition_variable released_;
    bool released_flag_ = false;
    ReadyReply ready_;
    // The default support reply creates session 7, which the page shows as connection number 7.
    int supportStatus_ = 201;
    std::optional<test::NetworkFault> supportFault_;
    std::string supportBody_ = R"({"ok": true, "session_id": 7, "is_existing": false})";
};

// The last name is empty, so the page stops at once: no task, no Windows call and no server
// request.
TEST_F(RemoteSupportScreenTest, AnIncompleteProfileStartsNothing) {
    open(ClientProfile{"+77011234567", "Алия", "", "ТОО Ромашка"});
    press("remoteRequest");
    EXPECT_EQ(status(), "Сначала заполните профиль клиента.");
    EXPECT_FALSE(statusBox()->isSuccess());
    EXPECT_FALSE(screen_->isBusy());
    EXPECT_EQ(tasks_.running(), 0);
    EXPECT_TRUE(windows_.calls().empty());
    EXPECT_TRUE(server_.requests().empty());
}

// The full path on a ready computer: no repair, one agent launch, two registrations, one ID check
// and one support request.
TEST_F(RemoteSupportScreenTest, AReadyComputerGetsAConnectionNumber) {
    makeReady();
    open();
    press("remoteRequest");
    EXPECT_TRUE(screen_->isBusy());
    EXPECT_TRUE(screen_->findChild<OrvekPrimaryButton*>("remoteRequest")->isBusy());
    ASSERT_TRUE(settle());
    EXPECT_EQ(status(),
              "Запрос отправлен. Оставьте окно удалённой помощи открытым. Номер подключения: 7.");
    EXPECT_TRUE(statusBox()->isSuccess());
    EXPECT_FALSE(screen_->isBusy());
    EXPECT_EQ(repairs(), 0u) << "no repair on a ready computer";
    EXPECT_EQ(launches(), 1);

    // Registered first without an ID, then with the confirmed one.
    const auto registrations = requestsTo("/api/app/register");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(registrations[0].body).value("rustdesk_id", ""), "");
    EXPECT_EQ(nlohmann::json::parse(registrations[1].body).value("rustdesk_id", ""), "123456789");
    const auto checks = requestsTo("/api/support/rustdesk-ready");
    ASSERT_EQ(checks.size(), 1u);
    // The ID check carries the agent's ID as a query parameter.
    EXPECT_EQ(checks[0].target, "/api/support/rustdesk-ready?rustdesk_id=123456789");

    const auto sent = requestsTo("/api/support/request");
    ASSERT_EQ(sent.size(), 1u);
    // The request is a multipart form. The parts are collected in the order sent, and none may be
    // a file upload.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& part : sent[0].parts) {
        EXPECT_TRUE(part.filename.empty());
        fields.emplace_back(part.name, part.content);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"phone", "+77011234567"},
        {"first_name", "Алия"},
        {"last_name", "Ахметова"},
        {"company", "ТОО Ромашка"},
        {"rustdesk_id", "123456789"},
        {"computer_name", variable("COMPUTERNAME").toStdString()},
        {"windows_user", (variable("USERDOMAIN") + "\\customer").toStdString()},
        {"windows_session_id", "1"},
    };
    // Names, values and order of all eight parts must match, the profile first and the computer's
    // details last.
    EXPECT_EQ(fields, expected);
    // The request also carries an X-Client-Token header. Only its presence is checked.
    EXPECT_FALSE(sent[0].headers.find("X-Client-Token") == sent[0].headers.end());
}

// One page takes several presses, each after setting the support reply. 200 and 201 with a JSON
// session_id succeed, and only a JSON true for is_existing gives the existing-request text. A 409
// detail is shown untrimmed, and a blank detail, another key or a non-JSON error body give the
// generic failure. A non-JSON 200 counts as the service being unavailable.
TEST_F(RemoteSupportScreenTest, TheServersReplyToTheRequest) {
    const struct {
        int status;
        std::string body;
        QString message;
        bool success;
    } cases[] = {
        {200, R"({"session_id": "S-12", "is_existing": true})",
         "У вас уже есть ожидающее подключение. Мы обновили данные удалённой помощи, оставьте "
         "окно открытым. Номер подключения: S-12.",
         true},
        {201, R"({"session_id": 8, "is_existing": "true"})",
         "Запрос отправлен. Оставьте окно удалённой помощи открытым. Номер подключения: 8.", true},
        {200, "<html>ok</html>", "Сервис удалённой помощи временно недоступен.", false},
        {409, R"({"detail": "  Сервер занят  "})", "  Сервер занят  ", false},
        {422, R"({"detail": "   "})", "Не удалось отправить запрос на подключение.", false},
        {500, R"({"message": "x"})", "Не удалось отправить запрос на подключение.", false},
        {403, "not json", "Не удалось отправить запрос на подключение.", false},
    };
    makeReady();
    open();
    for (const auto& c : cases) {
        answerSupport(c.status, c.body);
        EXPECT_EQ(run(), c.message) << c.body;
        EXPECT_EQ(statusBox()->isSuccess(), c.success) << c.body;
    }
}

// Without rustdesk-ready.json the first press runs a repair. The server never confirms the ID, so
// the page waits out the longer after-repair registration wait before giving the unconfirmed text
// with the agent's ID.
TEST_F(RemoteSupportScreenTest, WaitsLongerAfterARepairAndNamesTheAgentsOwnId) {
    answerReady({.body = R"({"registered": false})"});
    const QString unconfirmed =
        "RustDesk имеет ID 123456789, но сервер ORVEK ещё не подтвердил его регистрацию. "
        "Проверьте сеть, защитный экран или антивирус и повторите попытку.";
    open();
    QElapsedTimer clock;
    clock.start();
    press("remoteRequest");
    // The repair's own words come first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status().isEmpty(); }, 10000));
    EXPECT_EQ(status(),
              "Нет подтверждения завершённой настройки RustDesk (rustdesk-ready.json). "
              "Восстанавливаем модуль. Подтвердите запрос Windows.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kChecking; }, 10000));
    QElapsedTimer wait;
    wait.start();
    ASSERT_TRUE(settle());
    EXPECT_EQ(status(), unconfirmed);
    // The lower bound is registrationWaitAfterRepair, 3000 ms. The upper bound is 6500 ms passed
    // through wallClockBound.
    EXPECT_GE(wait.elapsed(), 3000);
    EXPECT_LT(wait.elapsed(), test::wallClockBound(6500));
    EXPECT_EQ(repairs(), 1u);
    EXPECT_TRUE(requestsTo("/api/support/request").empty());

    // Now the computer is ready: no repair, the shorter wait.
    wait.restart();
    EXPECT_EQ(run(), unconfirmed);
    // After the repair no further repair runs, and the plain registrationWait of 1200 ms applies.
    EXPECT_GE(wait.elapsed(), 1200);
    EXPECT_LT(wait.elapsed(), test::wallClockBound(4000));
    EXPECT_EQ(repairs(), 1u);
    // Every attempt asked the server; none was cut short.
    EXPECT_GE(requestsTo("/api/support/rustdesk-ready").size(), 4u);
}

// The agent answers 'not running' instead of an ID, so the page names the setup log and never asks
// the server to check.
TEST_F(RemoteSupportScreenTest, NoIdAtAllNamesTheLog) {
    makeReady();
    ASSERT_TRUE(windows_.setControlFile("rustdesk-id", "not running\n"));
    open();
    EXPECT_EQ(run(), "Служба RustDesk запущена, но не предоставила корректный ID. Журнал: " +
                         setupLog() + ".");
    EXPECT_TRUE(requestsTo("/api/support/rustdesk-ready").empty());
}

// 401 and 403 give the app-registration text, 503 the unavailable text, and other statuses, 201
// included, the numbered error, each after a single call. A held reply or a body that is not an
// object keeps the page asking until the wait ends. A registered value that is not a JSON boolean
// counts as unconfirmed.
TEST_F(RemoteSupportScreenTest, TheIdCheckOutcomes) {
    const QString silent =
        "RustDesk установлен, но сервер проверки ORVEK не отвечает. Проверьте интернет и "
        "повторите попытку. Переустановка модуля для этой сетевой ошибки не требуется.";
    const struct {
        ReadyReply reply;
        QString message;
        std::size_t calls;  // 0: several
    } cases[] = {
        {{.status = 401, .body = "{}"},
         "Не удалось подтвердить регистрацию приложения. Перезапустите ORVEK Service и повторите "
         "попытку.",
         1},
        {{.status = 403, .body = "{}"},
         "Не удалось подтвердить регистрацию приложения. Перезапустите ORVEK Service и повторите "
         "попытку.",
         1},
        {{.status = 503, .body = "{}"},
         "Сервер проверки удалённой помощи временно недоступен. Повторите попытку немного позже.",
         1},
        {{.status = 404, .body = "{}"},
         "Сервер проверки удалённой помощи вернул ошибку 404. Повторите попытку позже.",
         1},
        {{.status = 201, .body = R"({"registered": true})"},
         "Сервер проверки удалённой помощи вернул ошибку 201. Повторите попытку позже.",
         1},
        // Asked, never answered: not the agent's fault.
        {{.hold = true}, silent, 0},
        {{.body = "[true]"}, silent, 0},
        {{.body = R"({"registered": "true"})"},
         "RustDesk имеет ID 123456789, но сервер ORVEK ещё не подтвердил его регистрацию. "
         "Проверьте сеть, защитный экран или антивирус и повторите попытку.",
         0},
    };
    makeReady();
    open();
    for (const auto& c : cases) {
        // Counts the ID checks made before this case, so that only this press's calls are
        // compared.
        const std::size_t before = requestsTo("/api/support/rustdesk-ready").size();
        {
            const std::lock_guard lock(mutex_);
            // Arms holding again for this case, since the previous case let it go.
            released_flag_ = false;
        }
        answerReady(c.reply);
        EXPECT_EQ(run(), c.message) << c.reply.body << " " << c.reply.status;
        const std::size_t calls = requestsTo("/api/support/rustdesk-ready").size() - before;
        if (c.calls != 0) {
            EXPECT_EQ(calls, c.calls) << "the refusal ends the wait at once";
        } else {
            EXPECT_GE(calls, 2u);
        }
        EXPECT_TRUE(requestsTo("/api/support/request").empty());
        // Held replies go, so that the server's workers are free again.
        {
            const std::lock_guard lock(mutex_);
            released_flag_ = true;
        }
        released_.notify_all();
    }
}

// With the ID port closed, the port check fails before registration, so there is no register
// request, no launch, and a message naming the ID port. With the relay closed instead, the ID is
// confirmed by one check and no request is sent.
TEST_F(RemoteSupportScreenTest, ClosedRustDeskPorts) {
    makeReady();
    open();
    const quint16 relay = relayPort_.serverPort();
    const quint16 id = idPort_.serverPort();
    idPort_.close();
    EXPECT_EQ(run(), QStringLiteral("RustDesk установлен, но нет связи с сервером удалённой "
                                    "помощи ORVEK 127.0.0.1:%1. Проверьте интернет и разрешение "
                                    "исходящего подключения в защитном экране.")
                         .arg(id));
    EXPECT_TRUE(requestsTo("/api/app/register").empty());
    EXPECT_EQ(launches(), 0);

    // Reopens on the same port, so the page's server address stays valid.
    ASSERT_TRUE(idPort_.listen(QHostAddress::LocalHost, id));
    relayPort_.close();
    EXPECT_EQ(run(), QStringLiteral("ID зарегистрирован, но сеть блокирует ретранслятор ORVEK "
                                    "127.0.0.1:%1. Разрешите исходящее подключение в защитном "
                                    "экране.")
                         .arg(relay));
    EXPECT_EQ(requestsTo("/api/support/rustdesk-ready").size(), 1u);
    EXPECT_TRUE(requestsTo("/api/support/request").empty());
}

// The page goes mid-wait and the check then succeeds. Even so no request is sent, and the second
// registration, the one with the confirmed ID, never happens.
TEST_F(RemoteSupportScreenTest, LeavingThePageDuringTheWaitSendsNothing) {
    makeReady();
    answerReady({.body = R"({"registered": false})"});
    open();
    press("remoteRequest");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == kChecking; }, 10000));
    // As the shell leaves a page.
    screen_->hide();
    // release() gives up ownership, and the page is deleted in the event loop while settle() runs.
    screen_.release()->deleteLater();
    answerReady({});
    ASSERT_TRUE(settle());
    EXPECT_FALSE(requestsTo("/api/support/rustdesk-ready").empty());
    EXPECT_TRUE(requestsTo("/api/support/request").empty());
    EXPECT_EQ(requestsTo("/api/app/register").size(), 1u);
}

// Opening the module on a ready computer launches the agent once without a repair.
TEST_F(RemoteSupportScreenTest, OpenModuleOnAReadyComputerStartsTheAgent) {
    makeReady();
    open();
    EXPECT_EQ(run("remoteOpen"), "Модуль удалённой помощи открыт.");
    EXPECT_TRUE(statusBox()->isSuccess());
    EXPECT_EQ(launches(), 1);
    EXPECT_EQ(repairs(), 0u);
}

// The service is reported stopped and the repair is delayed 2.5 s, so the repair is still running
// when a second page asks. Both pages share one RustDeskRepair.
TEST_F(RemoteSupportScreenTest, ASecondPageDuringARunningRepairIsRefused) {
    ASSERT_TRUE(windows_.setControlFile("services/RustDesk", "stopped\n"));
    ASSERT_TRUE(windows_.setControlFile("rustdesk-repair.json",
                                        R"({"host": "127.0.0.1", "delay_ms": 2500})"));
    open();
    press("remoteOpen");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return status() ==
                   "Системная служба RustDesk отсутствует или не запущена. Подтвердите запрос "
                   "Windows для восстановления.";
        },
        10000));
    // While busy a second press does nothing.
    press("remoteOpen");
    press("remoteRequest");
    // Waits until the repair itself is under way before leaving the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return repair_->isRepairRunning(); }, 5000));

    // The customer leaves and comes back: a new page, the same repair slot.
    screen_->hide();
    screen_.release()->deleteLater();
    open();
    EXPECT_FALSE(screen_->isBusy());
    press("remoteOpen");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status().isEmpty() && !screen_->isBusy(); }, 10000));
    EXPECT_EQ(status(),
              "Восстановление RustDesk ещё выполняется. Дождитесь завершения и повторите "
              "проверку. Журнал: " +
                  setupLog() + ".");
    EXPECT_FALSE(statusBox()->isSuccess());
    ASSERT_TRUE(settle());
    // Only one repair ran, although two pages asked for one.
    EXPECT_EQ(repairs(), 1u);
    // The repair set the service going; now the module opens.
    EXPECT_EQ(run("remoteOpen"), "Модуль удалённой помощи открыт.");
}

TEST_F(RemoteSupportScreenTest, TheControlsThroughAccessibility) {
    makeReady();
    open();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(screen_.get());
    ASSERT_NE(page, nullptr);
    // A breadth-first walk from the given interface. It returns the first one whose accessible
    // name matches, or null.
    const auto find = [](QAccessibleInterface* from, const QString& name) {
        QList<QAccessibleInterface*> queue{from};
        while (!queue.isEmpty()) {
            QAccessibleInterface* next = queue.takeFirst();
            if (next->text(QAccessible::Name) == name) {
                return next;
            }
            for (int i = 0; i < next->childCount(); ++i) {
                queue.append(next->child(i));
            }
        }
        // The cast gives the lambda one return type for both of its returns.
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    for (const char* name :
         {"Получить удалённую помощь", "Открыть модуль", "Сведения о компьютере"}) {
        EXPECT_NE(find(page, QString::fromUtf8(name)), nullptr) << name;
    }
    QAccessibleInterface* open = find(page, QStringLiteral("Открыть модуль"));
    ASSERT_NE(open, nullptr);
    // A press through accessibility clicks a moment later.
    open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status().isEmpty(); }, 5000));
    ASSERT_TRUE(settle());
    // The status text can be found in the tree by its accessible name too.
    EXPECT_NE(find(page, QStringLiteral("Модуль удалённой помощи открыт.")), nullptr);

    // The shell, which composes the pages, opens the computer information.
    QSignalSpy computerInfo(screen_.get(), &RemoteSupportScreen::computerInfoRequested);
    QAccessibleInterface* info = find(page, QStringLiteral("Сведения о компьютере"));
    ASSERT_NE(info, nullptr);
    info->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return computerInfo.count() == 1; }, 5000));
}

// Network faults, a table for each of the page's own calls. Refused, the
// registration before them says so; otherwise a spoiled ID check counts as
// no answer until the wait ends, and a spoiled request as the service being
// unavailable. The request's limit ends with the reply's headers, so its
// slow body is waited for. The next try gets a connection number.
TEST_F(RemoteSupportScreenTest, NetworkFaultsOfTheIdCheckAndTheRequest) {
    const QString unreachable = QStringLiteral(
        "Не удалось связаться с сервером регистрации ORVEK. Проверьте интернет и повторите "
        "попытку.");
    const QString noCheck = QStringLiteral(
        "RustDesk установлен, но сервер проверки ORVEK не отвечает. Проверьте интернет и "
        "повторите попытку. Переустановка модуля для этой сетевой ошибки не требуется.");
    const QString unavailable = QStringLiteral("Сервис удалённой помощи временно недоступен.");
    const QString connected = QStringLiteral(
        "Запрос отправлен. Оставьте окно удалённой помощи открытым. Номер подключения: 7.");
    makeReady();
    open();
    // Every fault runs twice, once on the ID check and once on the support request. A refused
    // fault makes the whole server refuse, so registration is the call that fails.
    for (const bool idCheck : {true, false}) {
        for (const auto& [fault, name] : test::kNetworkFaults) {
            SCOPED_TRACE(std::string(idCheck ? "ID check, " : "request, ") + name);
            if (idCheck) {
                answerReady({.fault = fault});
            } else {
                const std::lock_guard lock(mutex_);
                supportFault_ = fault;
            }
            ASSERT_TRUE(server_.setRefusing(fault == test::NetworkFault::refused));
            // Refused gives the registration-unreachable text. A slow body on the request still
            // gives the connection number, any other ID-check fault the no-answer text, and any
            // other request fault the unavailable text.
            const QString expected = fault == test::NetworkFault::refused ? unreachable
                                     : fault == test::NetworkFault::slowBody && !idCheck ? connected
                                     : idCheck                                           ? noCheck
                                               : unavailable;
            EXPECT_EQ(run(), expected);

            // Clears the refusal and both faults, then checks that the next press gets connection
            // number 7.
            ASSERT_TRUE(server_.setRefusing(false));
            answerReady({});
            {
                const std::lock_guard lock(mutex_);
                supportFault_.reset();
            }
            EXPECT_EQ(run(), connected);
        }
    }
}

}  // namespace
}  // namespace orvek
