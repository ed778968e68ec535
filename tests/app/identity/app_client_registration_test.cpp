/*
 * Tests AppClientRegistration against a loopback server. It checks the exact JSON body and headers
 * of the register request, where the RustDesk id comes from, when the push starting point is
 * stored, and which message each failure gives. ensureAppClientRegistered is the required path,
 * which throws ClientRegistrationFailure with a screen message. registerAppClient is the
 * background path, whose failures show only through what was sent and stored. The fixture's
 * handler answers with status_ and body_, which reply() changes under replyMutex_ because the
 * server runs the handler on its own side. startRegistration must run before a test uses
 * registration_.
 */
#include "identity/app_client_registration.h"

#include <mutex>

#include "remote/rustdesk_agent.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ScopedVariable;

// Preference key for the push starting point, which the tests read back as an int.
const QString kPushStartKey = "last_push_message_id_windows";

const ClientProfile kProfile{"+77011234567", "Алия", "Ахметова", "ТОО \"Ромашка\""};

// The co_return makes this a coroutine, so the throw ends the task with an exception rather than
// escaping the call. The registration then sees a failing id source.
QCoro::Task<QString> brokenRustDeskSource() {
    throw std::runtime_error("agent query broke");
    co_return QString();
}

// Registration as the application wires it: the real identity, backend and
// RustDesk agent in a stand-in tree, against a loopback server whose reply
// the test sets.
class AppClientRegistrationTest : public test::ServiceFixture {
protected:
    void startRegistration(ServiceEndpoints endpoints = {}) {
        // Reads the reply under the lock on every request, so a reply() call takes effect from the
        // next request on.
        server_.on("POST", "/api/app/register",
                   [this](const httplib::Request&, httplib::Response& response) {
                       const std::lock_guard lock(replyMutex_);
                       response.status = status_;
                       response.set_content(body_, "application/json");
                   });
        // Route used by the slow backend in the required-failure test, which expects the no-answer
        // message once the time limit passes.
        server_.on("POST", "/slow/api/app/register", server_.hold());
        startServer(std::move(endpoints));
        registration_ = std::make_unique<AppClientRegistration>(makeServices(backend()));
    }

    // Services are listed in the order backend, identity, preferences, environment and id source.
    // The id source asks agent_ each time it is called, and rustDeskCalls() counts those queries.
    AppClientRegistration::Services makeServices(ServiceBackend& backend) {
        return {backend, identity_, preferences_, environment_,
                [this] { return agent_.registeredRustDeskId(); }};
    }

    void reply(int status, std::string body) {
        const std::lock_guard lock(replyMutex_);
        status_ = status;
        body_ = std::move(body);
    }

    // The message of a required registration's failure, "registered" when
    // it succeeds.
    QString requiredOutcome(AppClientRegistration& registration,
                            const ClientProfile& profile = kProfile) {
        try {
            runTask(registration.ensureAppClientRegistered(profile));
        } catch (const ClientRegistrationFailure& failure) {
            return failure.message();
        }
        return "registered";
    }

    nlohmann::json lastBody() const {
        const auto requests = server_.requests();
        // Yields null JSON when nothing was sent; otherwise it parses the body of the latest
        // request.
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    // Counts the recorded launches of rustdesk.exe, which is how the tests tell whether the agent
    // was asked for the id.
    int rustDeskCalls() const {
        int calls = 0;
        for (const auto& call : windows_.calls()) {
            calls += call["program"] == "rustdesk.exe" ? 1 : 0;
        }
        return calls;
    }

    RustDeskAgent agent_{launcher_, environment_, "rd.orvek.test"};
    std::unique_ptr<AppClientRegistration> registration_;
    std::mutex replyMutex_;
    int status_ = 200;
    // The default reply is accepted and carries 41, which the first test expects to find stored.
    std::string body_ = R"({"ok": true, "latest_push_id": 41})";
};

TEST_F(AppClientRegistrationTest, BodyAndHeadersAsTheServerGetsThem) {
    startRegistration();
    EXPECT_EQ(requiredOutcome(*registration_), "registered");

    const QString token = runTask(identity_.clientToken());
    const QString deviceId = runTask(identity_.deviceId());
    const QString computer = windows_.variables()["COMPUTERNAME"];
    // The body is JSON, so the single backslash between domain and user appears escaped as two
    // characters.
    const QString user = windows_.variables()["USERDOMAIN"] + "\\\\customer";
    // Compared as one exact string, so key order, spacing and escaping all matter; 123456789 is
    // the id the agent reports.
    const QString expected =
        R"j({"target":"windows_client","phone":"+77011234567","name":"Алия Ахметова",)j"
        R"j("first_name":"Алия","last_name":"Ахметова","company":"ТОО \"Ромашка\"",)j"
        R"j("rustdesk_id":"123456789","device_id":")j" +
        deviceId + R"j(","computer_name":")j" + computer + R"j(","windows_user":")j" + user +
        R"j(","windows_session_id":1,"app_version":"1.0.28","app_build":29,)j"
        R"j("platform":"Windows","user_agent":"ORVEK Windows Client 1.0.28 (29)",)j"
        R"j("client_token":")j" +
        token + R"j("})j";

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(QString::fromStdString(requests[0].body), expected);
    const auto& headers = requests[0].headers;
    EXPECT_EQ(headers.find("X-Client-Token")->second, token.toStdString());
    EXPECT_EQ(headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(headers.find("Accept")->second, "application/json");
    // The agent text must appear in the body only, never as a header.
    EXPECT_EQ(headers.count("User-Agent"), 0u) << "the agent text goes in the body only";
    EXPECT_EQ(preferences_.getInt(kPushStartKey), 41);
}

TEST_F(AppClientRegistrationTest, CompanyOnlyProfileAndWhereTheRustDeskIdComesFrom) {
    startRegistration();
    const ClientProfile companyOnly{"", "", "", "ИП Касымов"};
    const struct {
        const char* name;
        RegistrationOptions options;
        const char* rustDeskId;
        int agentCalls;
    } cases[] = {
        {"asked of the agent", {}, "123456789", 1},
        {"given, trimmed",
         {.resolveRustDeskId = true, .rustDeskId = " 555666777 "},
         "555666777",
         0},
        {"not resolved", {.resolveRustDeskId = false, .rustDeskId = ""}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Agent calls build up over the cases in one fixture, so only the difference counts.
        const int callsBefore = rustDeskCalls();
        runTask(registration_->registerAppClient(companyOnly, c.options));
        const nlohmann::json body = lastBody();
        EXPECT_EQ(body["rustdesk_id"], c.rustDeskId);
        EXPECT_EQ(rustDeskCalls() - callsBefore, c.agentCalls);
        // With a company-only profile, the name fields are sent as empty strings rather than left
        // out.
        for (const char* key : {"phone", "name", "first_name", "last_name"}) {
            EXPECT_EQ(body[key], "") << key;
        }
        EXPECT_EQ(body["company"], "ИП Касымов");
    }
}

TEST_F(AppClientRegistrationTest, PushStartingPointIsStoredOnceFromAnyNumberForm) {
    startRegistration();
    const struct {
        const char* latest;  // the member's JSON, nullptr: absent
        std::optional<qint64> stored;
    } cases[] = {
        {"0", 0},         {"41", 41},
        {R"("12")", 12},  {R"(" 7 ")", 7},
        {"-1", {}},       {R"("-3")", {}},
        {R"("abc")", {}}, {"5.5", {}},
        {"5.0", {}},      {"true", {}},
        {"null", {}},     {"[1]", {}},
        {nullptr, {}},    {"99999999999999999999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest ? c.latest : "absent");
        // Clears the key first, because a value that is already stored is never replaced, as the
        // last block shows.
        runTask(preferences_.remove(kPushStartKey));
        reply(200, c.latest ? std::string(R"({"ok": true, "latest_push_id": )") + c.latest + "}"
                            : std::string(R"({"ok": true})"));
        runTask(registration_->registerAppClient(kProfile));
        EXPECT_EQ(preferences_.getInt(kPushStartKey), c.stored);
        // The value is stored as an int, never as a string.
        EXPECT_EQ(preferences_.getString(kPushStartKey), std::nullopt);
    }

    runTask(preferences_.setInt(kPushStartKey, 3));
    reply(200, R"({"ok": true, "latest_push_id": 99})");
    runTask(registration_->registerAppClient(kProfile));
    // An existing 3 survives a reply that carries 99.
    EXPECT_EQ(preferences_.getInt(kPushStartKey), 3) << "the poller owns it once it exists";
}

TEST_F(AppClientRegistrationTest, RequiredRegistrationGivesTheScreensMessageBackgroundNothing) {
    ServiceEndpoints endpoints;
    // A 500 ms limit on the register endpoint, which the slow backend below shares through the
    // same endpoints.
    endpoints.registerApp.timeLimit = 500ms;
    startRegistration(endpoints);
    const struct {
        int status;
        std::string body;
        QString message;
    } cases[] = {
        {403, R"({"detail": "Windows client registration is revoked "})",
         "Регистрация ORVEK Service на этом компьютере отозвана. Обратитесь в ORVEK для "
         "восстановления доступа."},
        {200, R"({"ok": false, "latest_push_id": 1})",
         "Сервер не подтвердил регистрацию ORVEK Service. Повторите попытку."},
        {200, "\xff\xfe",
         "Не удалось связаться с сервером регистрации ORVEK. Проверьте интернет и повторите "
         "попытку."},
    };
    for (const auto& c : cases) {
        // For each reply, the required path gives its message, while the background path sends
        // exactly one more request and stores nothing.
        SCOPED_TRACE(c.status);
        reply(c.status, c.body);
        EXPECT_EQ(requiredOutcome(*registration_), c.message);
        // In the background the same call is made and its failure dropped.
        const std::size_t sent = server_.requests().size();
        runTask(registration_->registerAppClient(kProfile));
        EXPECT_EQ(server_.requests().size(), sent + 1);
        EXPECT_EQ(preferences_.getInt(kPushStartKey), std::nullopt) << "a failure stores nothing";
    }

    // A second backend whose origin ends in /slow, so its request goes to the held route and hits
    // the 500 ms limit.
    Settings slowSettings;
    slowSettings.requestOrigin = server_.origin() + "/slow";
    ServiceBackend slow(http_, identity_, slowSettings, endpoints);
    AppClientRegistration slowRegistration(makeServices(slow));
    EXPECT_EQ(requiredOutcome(slowRegistration),
              "Сервер не ответил при регистрации компьютера. Проверьте интернет и повторите "
              "попытку.");
}

TEST_F(AppClientRegistrationTest, UnsureWhoIsAskingStopsBeforeAnythingIsSent) {
    startRegistration();
    const QString unsafe =
        "Не удалось безопасно определить компьютер, пользователя Windows и сеанс. Операция "
        "отменена, чтобы не использовать чужой сеанс.";
    // A blank USERNAME and an empty USERDOMAIN stop both paths before any request is sent.
    ScopedVariable user("USERNAME", "  ");
    ScopedVariable domain("USERDOMAIN", "");
    EXPECT_EQ(requiredOutcome(*registration_), unsafe);
    runTask(registration_->registerAppClient(kProfile));
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AppClientRegistrationTest, IdentityAndOtherFailuresGetTheirTexts) {
    startRegistration();
    {
        // Scoped, so LOCALAPPDATA is restored when the block ends.
        ScopedVariable localAppData("LOCALAPPDATA", "");
        EXPECT_EQ(requiredOutcome(*registration_),
                  "ORVEK Service не может безопасно создать идентификатор этого пользователя и "
                  "RDS-сеанса на данном компьютере. Проверьте доступ к папке LOCALAPPDATA, "
                  "разрешите запуск Windows PowerShell и работу DPAPI, затем нажмите «Повторить». "
                  "Если ошибка сохраняется, обратитесь к системному администратору.");
    }
    // Called once the variable is restored and before the next registration uses identity_.
    identity_.retrySecureIdentity();
    // Same services except the id source, which fails. That gives the generic message, and across
    // the whole test no request reaches the server.
    AppClientRegistration broken(
        {backend(), identity_, preferences_, environment_, &brokenRustDeskSource});
    EXPECT_EQ(requiredOutcome(broken),
              "Не удалось зарегистрировать ORVEK Service. Проверьте интернет и повторите попытку.");
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace orvek
