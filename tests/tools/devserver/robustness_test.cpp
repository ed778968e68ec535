/*
 * Tests that the dev server answers bad input with client errors while staying up, and that
 * failures planned through /admin/fail hit a path for a set number of calls. The first test runs a
 * table of malformed calls through one request-server client, checking the status, a JSON detail
 * and that the server still runs after each. The others plan failures and faults, watch
 * planned_failures in adminState, and confirm that the call after a plan is spent is answered
 * normally.
 */
#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class RobustnessTest : public DevServerTest {};

TEST_F(RobustnessTest, MalformedCallsGetClientErrorsAndTheServerKeepsRunning) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    const httplib::Headers token{{"X-Client-Token", device.token}};
    // One client serves every case, so the connection must stay usable after each bad call.
    auto client = requestServer();
    // A name for messages, a deferred call and the status it must get.
    struct Case {
        const char* name;
        std::function<httplib::Result()> call;
        int status;
    };
    const std::vector<Case> cases{
        {"GET on a POST endpoint", [&] { return client->Get("/api/app/register", token); }, 405},
        {"DELETE on a GET endpoint", [&] { return client->Delete("/api/requests/history", token); },
         405},
        {"unknown path", [&] { return client->Get("/api/unknown", token); }, 404},
        {"body over the limit",
         [&] {
             // A 100000-byte body of spaces is over the server's limit; since spaces alone are not
             // valid JSON, the 413 shows size is checked before parsing.
             return client->Post("/api/app/register", token, std::string(100000, ' '),
                                 "application/json");
         },
         413},
        {"truncated JSON",
         [&] { return client->Post("/api/app/register", token, "{\"a\":", "application/json"); },
         400},
        {"JSON string that is not UTF-8",
         [&] {
             // A 0xff byte can never appear in valid UTF-8.
             return client->Post("/api/app/register", token, "{\"phone\":\"\xff\"}",
                                 "application/json");
         },
         400},
        // Deep nesting must neither overflow the stack while parsing nor while freeing.
        {"deeply nested JSON",
         [&] {
             // The 30000 brackets are balanced, so this is well-formed JSON and gets 422, while
             // the same depth left open below is malformed and gets 400.
             return client->Post("/api/app/register", token,
                                 std::string(30000, '[') + std::string(30000, ']'),
                                 "application/json");
         },
         422},
        {"unclosed nesting",
         [&] {
             return client->Post("/api/app/register", token, std::string(60000, '['),
                                 "application/json");
         },
         400},
        {"multipart without its boundary",
         [&] {
             // The body never reaches a closing boundary.
             return client->Post("/api/requests/service", token, "--x\r\nnonsense",
                                 "multipart/form-data; boundary=x");
         },
         400},
    };
    for (const Case& c : cases) {
        const auto reply = c.call();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name << ": " << reply->body;
        EXPECT_TRUE(json::parse(reply->body).contains("detail")) << c.name << ": " << reply->body;
        // ASSERT stops at the first case that brought the server down, naming it.
        ASSERT_TRUE(server_->running()) << c.name;
    }
    // The 405 answer carries Allow with the one permitted method.
    EXPECT_EQ(client->Get("/api/app/register")->get_header_value("Allow"), "POST");

    registerOk(device);
    // stop must report 0 after all the malformed calls; otherwise the server log is printed.
    EXPECT_EQ(server_->stop(), 0) << serverLog();
}

TEST_F(RobustnessTest, PlannedFailuresLastForTheGivenNumberOfCalls) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    const auto history = [&] {
        return getWithToken("/api/requests/history", {{"phone", device.phone}}, device.token);
    };

    // The plan shows remaining 2 before any call; each failed call uses one.
    adminPost("/admin/fail", {{"path", "/api/requests/history"}, {"status", 503}, {"count", 2}});
    EXPECT_EQ(adminState()["planned_failures"][0]["remaining"], 2);
    const auto firstFailure = history();
    EXPECT_EQ(firstFailure->status, 503);
    // A planned failure answers with its status alone, without a JSON body.
    EXPECT_FALSE(json::accept(firstFailure->body));  // a failure without a JSON body
    EXPECT_EQ(history()->status, 503);
    // The plan is used up, so the real handler answers the third call.
    EXPECT_EQ(history()->status, 200);

    // Without count the plan covers one call, and the detail comes back byte for byte, spaces and
    // capitals included.
    adminPost("/admin/fail", {{"path", "/api/app/register"},
                              {"status", 403},
                              {"detail", "  Windows Client Registration Is Revoked "}});
    const auto planned = registerDevice(device);
    EXPECT_EQ(planned->status, 403);
    EXPECT_EQ(json::parse(planned->body).at("detail"), "  Windows Client Registration Is Revoked ");
    registerOk(device);

    adminPost("/admin/fail", {{"path", "/service"}, {"status", 500}, {"count", 5}});
    // Count 0 for the same path leaves /service answering normally, so the earlier plan of 5 no
    // longer applies.
    adminPost("/admin/fail", {{"path", "/service"}, {"status", 500}, {"count", 0}});
    EXPECT_EQ(website()->Get("/service")->status, 200);

    const auto unknownPath =
        admin()->Post("/admin/fail", json({{"path", "/api/nothing"}, {"status", 500}}).dump(),
                      "application/json");
    // Plans are accepted only for paths the server serves, and only with a failure status.
    EXPECT_EQ(unknownPath->status, 422);
    const auto successStatus = admin()->Post(
        "/admin/fail", json({{"path", "/service"}, {"status", 200}}).dump(), "application/json");
    EXPECT_EQ(successStatus->status, 422);
}

// Faults on the way for a client's endurance runs: each spoils the
// endpoint's own reply once, on the website as on the request server, and
// the call after it is answered as usual.
TEST_F(RobustnessTest, PlannedFaultsSpoilTheEndpointsOwnReply) {
    auto site = website();
    const auto page = site->Get("/service");
    ASSERT_TRUE(page);
    // The unspoiled page is the reference each fault is measured against.
    const std::string whole = page->body;
    struct Case {
        const char* fault;
        bool complete;  // a whole reply arrives
        // Empty for faults that leave no reply to inspect.
        std::function<bool(const std::string&)> body;
    };
    // invalid_json sends the first half of the page plus "{", so a 1001-byte page gives 500 bytes
    // and a brace; invalid_utf8 adds exactly one byte, a 0xff.
    const Case cases[] = {
        {"close_after_headers", false, {}},
        {"close_mid_body", false, {}},
        {"slow_body", true, [&](const std::string& body) { return body == whole; }},
        {"invalid_json", true,
         [&](const std::string& body) { return body == whole.substr(0, whole.size() / 2) + "{"; }},
        {"invalid_utf8", true,
         [&](const std::string& body) {
             return body.size() == whole.size() + 1 && body.find('\xff') != std::string::npos;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // slow_ms 600 matters only for slow_body; the timing check below allows 100 ms of slack.
        adminPost("/admin/fail", {{"path", "/service"}, {"fault", c.fault}, {"slow_ms", 600}});
        EXPECT_EQ(adminState()["planned_failures"][0]["fault"], c.fault);
        const auto started = std::chrono::steady_clock::now();
        const auto spoiled = site->Get("/service");
        // The two close faults drop the connection, so httplib returns no result at all.
        ASSERT_EQ(static_cast<bool>(spoiled), c.complete);
        if (c.complete) {
            EXPECT_EQ(spoiled->status, 200);
            // A spoiled body still comes with exactly one Content-Type header.
            EXPECT_EQ(spoiled->get_header_value_count("Content-Type"), 1u);
            EXPECT_TRUE(c.body(spoiled->body));
        }
        if (std::string(c.fault) == "slow_body") {
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        }
        // Each fault is used up by one call.
        const auto next = site->Get("/service");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->body, whole);
    }

    const auto refused = [&](const json& plan) {
        return admin()->Post("/admin/fail", plan.dump(), "application/json")->status;
    };
    // Refused: an unknown fault name, slow_body with no delay, and a fault combined with a status.
    EXPECT_EQ(refused({{"path", "/service"}, {"fault", "teapot"}}), 422);
    EXPECT_EQ(refused({{"path", "/service"}, {"fault", "slow_body"}, {"slow_ms", 0}}), 422);
    EXPECT_EQ(refused({{"path", "/service"}, {"fault", "invalid_json"}, {"status", 200}}), 422);
    EXPECT_TRUE(server_->running());
}

}  // namespace
}  // namespace orvek::test
