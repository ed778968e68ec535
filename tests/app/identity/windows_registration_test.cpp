/*
 * Tests how a Windows device registration reports its outcome. The first test checks that
 * windowsRegistrationFailureMessage turns a status and body into a customer-facing text, and that
 * a recognised detail phrase counts before the status does. The fixture answers the registration
 * endpoint from a queued list of replies, one reply per call to registerWindowsDevice, and
 * failureOf turns each call into its message or "confirmed". The last two tests cover a held
 * request, a refused origin, and each network fault followed by a retry that must confirm on the
 * same backend.
 */
#include "identity/windows_registration.h"

#include <atomic>
#include <mutex>

#include "network_faults.h"

#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Each expected text is kept word for word, so every case compares the exact message the customer
// would see.
const QString kRevoked =
    "Регистрация ORVEK Service на этом компьютере отозвана. Обратитесь в ORVEK для "
    "восстановления доступа.";
const QString kOtherContext =
    "Защищённая регистрация относится к другому компьютеру или пользователю Windows. "
    "Обратитесь в ORVEK для восстановления доступа.";
const QString kProfileRefused =
    "Сервер не принял данные профиля. Проверьте телефон, имя, фамилию и компанию.";
const QString kTooMany = "Слишком много попыток регистрации. Подождите немного и повторите.";
const QString kServerBusy =
    "Сервер ORVEK временно не может зарегистрировать приложение. Повторите попытку позже.";
const QString kNotConfirmed = "Сервер не подтвердил регистрацию ORVEK Service. Повторите попытку.";
const QString kTimedOut =
    "Сервер не ответил при регистрации компьютера. Проверьте интернет и повторите попытку.";
const QString kUnreachable =
    "Не удалось связаться с сервером регистрации ORVEK. Проверьте интернет и повторите попытку.";

// Expected text for a refused secure registration, with the status put in %1; for example 403
// gives "(код 403)".
QString refusedWithCode(int status) {
    return QString(
               "Сервер не подтвердил защищённую регистрацию этого компьютера (код %1). "
               "Обратитесь в ORVEK.")
        .arg(status);
}

// Expected text for a status that no other rule covers, again with the status put in %1.
QString otherCode(int status) {
    return QString("Не удалось зарегистрировать ORVEK Service (код %1). Повторите попытку.")
        .arg(status);
}

// A detail that matches a known phrase decides the message whatever the status: a revoked detail
// still gives kRevoked under 503. Matching ignores case and surrounding whitespace, but extra
// words such as "for now" stop the match. Without a matching detail, 400 and 422 give
// kProfileRefused, 429 gives kTooMany, 500 and 503 give kServerBusy, 401 and 403 give
// refusedWithCode, and any other status gives otherCode.
TEST(WindowsRegistrationFailureMessageTest, DetailFirstThenTheStatus) {
    // Ten thousand nested brackets. The last case expects this body to count as having no detail,
    // so the 403 falls back to refusedWithCode(403).
    const QByteArray deep = QByteArray(10'000, '[') + QByteArray(10'000, ']');
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {403, R"({"detail": "windows client registration is revoked"})", kRevoked},
        {401, R"({"detail": "  Windows Client REGISTRATION is Revoked\n"})", kRevoked},
        {503, R"({"detail": "windows client registration is revoked"})", kRevoked},
        {403, R"({"detail": "windows client registration is revoked for now"})",
         refusedWithCode(403)},
        {403, R"({"detail": "windows client context mismatch"})", kOtherContext},
        {409, R"({"detail": "Windows client SESSION MISMATCH"})", kOtherContext},
        {401, R"({"detail": "invalid client token"})", refusedWithCode(401)},
        {403, "", refusedWithCode(403)},
        {400, R"({"detail": "phone"})", kProfileRefused},
        {422, R"({"detail": [{"loc": ["body", "phone"]}]})", kProfileRefused},
        {429, "too many", kTooMany},
        {409, "", otherCode(409)},
        {404, "<html>Not Found</html>", otherCode(404)},
        {302, "", otherCode(302)},
        {500, R"({"detail": "context"})", kServerBusy},
        {503, "", kServerBusy},
        // A detail of another JSON type counts by its text form; an object's
        // or array's is its compact JSON text.
        {403, R"({"detail": {"reason": "Windows client CONTEXT mismatch"}})", kOtherContext},
        {409, R"({"detail": [" session mismatch "]})", kOtherContext},
        {403, R"({"detail": ["windows client registration is revoked"]})", refusedWithCode(403)},
        {400, R"({"detail": 42})", kProfileRefused},
        {403, R"({"detail": null})", refusedWithCode(403)},
        // Bodies that are no JSON object count as no detail.
        {403, R"(["windows client registration is revoked"])", refusedWithCode(403)},
        {403, "{\"detail\": \"context mismatch \xff\"}", refusedWithCode(403)},
        {403, R"({"detail": "context mis)", refusedWithCode(403)},
        {403, deep, refusedWithCode(403)},
    };
    for (const auto& c : cases) {
        // Each response is built from the status, no headers and the body. On a mismatch the test
        // prints only the first 60 bytes of the body, so the deep body does not flood the output.
        EXPECT_EQ(windowsRegistrationFailureMessage({c.status, {}, c.body}), c.message)
            << c.status << " " << c.body.left(60).toStdString();
    }
}

// Registration exchanges against a server that answers each call with the
// next reply of a list.
class WindowsRegistrationTest : public test::ServiceFixture {
protected:
    // One queued answer: the HTTP status and the raw body, sent with a JSON content type.
    struct Reply {
        int status;
        std::string body;
    };

    // Installs a handler that answers the n-th registration POST with the n-th reply. replies_.at
    // throws std::out_of_range once the list runs out, so a test must queue at least as many
    // replies as it makes calls.
    void serve(std::vector<Reply> replies) {
        replies_ = std::move(replies);
        server_.on("POST", "/api/app/register",
                   [this](const httplib::Request&, httplib::Response& response) {
                       // The handler runs on the server's thread, which is why the counter is
                       // atomic.
                       const Reply& reply = replies_.at(next_++);
                       response.status = reply.status;
                       response.set_content(reply.body, "application/json");
                   });
    }

    // Runs one registration to completion. It returns the WindowsRegistrationFailure message, or
    // "confirmed" when the call returns normally. Any other exception propagates and fails the
    // test.
    QString failureOf(ServiceBackend& backend) {
        try {
            runTask(registerWindowsDevice(backend, "token", {{"target", "windows_client"}}));
        } catch (const WindowsRegistrationFailure& failure) {
            return failure.message();
        }
        return "confirmed";
    }

    std::vector<Reply> replies_;
    std::atomic<std::size_t> next_ = 0;
};

// Only the first reply, a 200 with "ok": true, confirms.
TEST_F(WindowsRegistrationTest, OnlyAnObjectWithOkTrueConfirms) {
    serve({
        {200, R"({"ok": true, "latest_push_id": 5})"},
        {200, R"({"ok": false})"},
        {200, R"({"latest_push_id": 5})"},
        {200, R"({"ok": "true"})"},
        {201, R"({"ok": 1})"},
        {200, "[true]"},
        {200, "not json"},
        {200, R"({"ok": tr)"},
        {409, ""},
    });
    startServer();
    // A confirmed call returns the server's whole reply object, latest_push_id included.
    EXPECT_EQ(runTask(registerWindowsDevice(backend(), "token", {{"target", "windows_client"}})),
              nlohmann::json({{"ok", true}, {"latest_push_id", 5}}));
    // One expected message per remaining reply, in queue order. The five JSON values without a
    // boolean ok of true give kNotConfirmed: ok false, no ok, ok as the string "true", a 201 with
    // ok 1, and an array. The two bodies that do not parse give kUnreachable, and the empty 409
    // gives otherCode(409).
    for (const QString& message : {kNotConfirmed, kNotConfirmed, kNotConfirmed, kNotConfirmed,
                                   kNotConfirmed, kUnreachable, kUnreachable, otherCode(409)}) {
        EXPECT_EQ(failureOf(backend()), message);
    }
}

TEST_F(WindowsRegistrationTest, TimeOutAndNoServerHaveTheirOwnTexts) {
    // hold() never answers, so only the 500 ms registerApp limit can end the call, and the
    // expected result is kTimedOut rather than kUnreachable.
    server_.on("POST", "/api/app/register", server_.hold());
    ServiceEndpoints endpoints;
    endpoints.registerApp.timeLimit = 500ms;
    startServer(endpoints);
    EXPECT_EQ(failureOf(backend()), kTimedOut);

    Settings settings;
    // An origin where nothing accepts connections, so the call fails before any reply exists.
    settings.requestOrigin = test::LoopbackServer::refusingOrigin();
    // A backend built on the fixture's http_ and identity_ but aimed at the refusing origin.
    ServiceBackend refused(http_, identity_, settings);
    EXPECT_EQ(failureOf(refused), kUnreachable);
}

// Each network fault ends in its own text, and the next try confirms.
TEST_F(WindowsRegistrationTest, NetworkFaultsHaveTheirTextsAndTheNextTryConfirms) {
    const std::string confirmed = R"({"ok": true})";
    std::mutex mutex;
    // The handler on the server thread reads fault while the loop on the test thread sets and
    // clears it, so both sides take the mutex.
    std::optional<test::NetworkFault> fault;
    server_.on("POST", "/api/app/register",
               [&](const httplib::Request&, httplib::Response& response) {
                   const std::lock_guard lock(mutex);
                   if (fault) {
                       // The fault helper gets the confirmed body and 6 s. With the 5 s limit set
                       // below, the slowBody fault is expected to end as a time-out.
                       test::answerWithFault(response, *fault, confirmed, 6s);
                   } else {
                       response.set_content(confirmed, "application/json");
                   }
               });
    // Time enough for 32 MiB under the sanitizers.
    ServiceEndpoints endpoints;
    endpoints.registerApp.timeLimit = 5s;
    startServer(endpoints);
    // For every fault there are two calls: one that must fail with that fault's text, and one that
    // must confirm right after it.
    for (const auto& [kind, name] : test::kNetworkFaults) {
        SCOPED_TRACE(name);
        {
            const std::lock_guard lock(mutex);
            fault = kind;
        }
        // Connections are refused only for the refused fault, so that case never reaches the
        // handler.
        ASSERT_TRUE(server_.setRefusing(kind == test::NetworkFault::refused));
        // slowBody runs past the call's limit and reads as kTimedOut; every other fault reads as
        // kUnreachable.
        EXPECT_EQ(failureOf(backend()),
                  kind == test::NetworkFault::slowBody ? kTimedOut : kUnreachable);
        {
            const std::lock_guard lock(mutex);
            fault.reset();
        }
        // The fault is cleared and connections are accepted again, so the next call on the same
        // backend must confirm. This shows that no fault leaves the backend unusable.
        ASSERT_TRUE(server_.setRefusing(false));
        EXPECT_EQ(failureOf(backend()), "confirmed");
    }
}

}  // namespace
}  // namespace orvek
