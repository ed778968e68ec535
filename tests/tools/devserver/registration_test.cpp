/*
 * Checks device registration at /api/app/register. The first accepted registration binds the token
 * to the device id; malformed bodies are refused with a detail; and a registration from another
 * computer, user or session, or of a revoked device, gets a 403 with a detail text the client
 * recognises. The admin state lists the clients and each registration attempt with its outcome.
 */
#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class RegistrationTest : public DevServerTest {};

TEST_F(RegistrationTest, FirstRegistrationBindsTheTokenToTheDevice) {
    const TestDevice device = makeDevice(1);
    const auto first = registerDevice(device);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(json::parse(first->body),
              json({{"ok", true}, {"device_id", device.deviceId}, {"latest_push_id", 0}}));
    registerOk(device);

    TestDevice stolen = device;
    stolen.token = makeDevice(2).token;
    const auto otherToken = registerDevice(stolen);
    // The same device id with another token is refused.
    EXPECT_EQ(otherToken->status, 401);

    TestDevice second = makeDevice(2);
    second.token = device.token;
    const auto reusedToken = registerDevice(second);
    // Another device id with the first device's token is refused as well: a token belongs to one
    // device.
    EXPECT_EQ(reusedToken->status, 401);

    const json state = adminState();
    ASSERT_EQ(state["clients"].size(), 1u);
    // The client record has no token_sha256 member.
    EXPECT_FALSE(state["clients"][0].contains("token_sha256"));
    std::vector<std::string> outcomes;
    for (const auto& record : state["registrations"]) {
        outcomes.push_back(record["outcome"]);
    }
    // Every attempt is recorded in order: the two accepted registrations, then the token mismatch
    // and the token taken by another device.
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"accepted", "accepted", "token_mismatch", "token_taken"}));
    // The token itself is kept nowhere and logged nowhere.
    EXPECT_EQ(state.dump().find(device.token), std::string::npos);
    EXPECT_EQ(serverLog().find(device.token), std::string::npos);
}

TEST_F(RegistrationTest, RefusesMalformedRegistrations) {
    const TestDevice device = makeDevice(1);
    const std::string shortToken = "short-token";
    // An empty headerToken sends no header; status is the code expected.
    struct Case {
        const char* name;
        std::string headerToken;
        std::string body;
        int status;
    };
    const auto bodyWith = [&](const json& overrides) {
        return registrationBody(device, overrides).dump();
    };
    // The token checks come first, so both header faults give 401 even with a valid body; JSON
    // that does not parse gives 400, and valid JSON of the wrong shape or with bad values gives
    // 422, including a short token that matches in header and body.
    const std::vector<Case> cases{
        {"no token header", "", bodyWith({}), 401},
        {"header differs from body", makeDevice(2).token, bodyWith({}), 401},
        {"not JSON", device.token, "{\"target\": ", 400},
        {"not an object", device.token, "[1, 2]", 422},
        {"other target", device.token, bodyWith({{"target", "android_client"}}), 422},
        {"no device id", device.token, bodyWith({{"device_id", nullptr}}), 422},
        {"blank computer", device.token, bodyWith({{"computer_name", "  "}}), 422},
        {"session 0", device.token, bodyWith({{"windows_session_id", 0}}), 422},
        {"session as text", device.token, bodyWith({{"windows_session_id", "2"}}), 422},
        {"phone not +7 form", device.token, bodyWith({{"phone", "8 701 000 00 01"}}), 422},
        {"rustdesk id of zeros", device.token, bodyWith({{"rustdesk_id", "000000"}}), 422},
        {"phone as number", device.token, bodyWith({{"phone", 77010000001}}), 422},
        {"short token", shortToken, bodyWith({{"client_token", shortToken}}), 422},
    };
    for (const Case& c : cases) {
        httplib::Headers headers;
        if (!c.headerToken.empty()) {
            headers.emplace("X-Client-Token", c.headerToken);
        }
        const auto reply =
            requestServer()->Post("/api/app/register", headers, c.body, "application/json");
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name << ": " << reply->body;
        // Every refusal carries a detail member.
        EXPECT_TRUE(json::parse(reply->body).contains("detail")) << c.name;
    }
    // None of the refused cases created a client.
    EXPECT_TRUE(adminState()["clients"].empty());

    // A profile with only a company is a valid registration.
    const auto companyOnly = registerDevice(
        device, {{"phone", ""}, {"name", ""}, {"first_name", ""}, {"last_name", ""}});
    EXPECT_EQ(companyOnly->status, 200) << companyOnly->body;
}

TEST_F(RegistrationTest, RevokedAndCopiedIdentitiesGetTheDetailsTheClientRecognises) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    struct Case {
        const char* name;
        json overrides;
        std::string detail;
    };
    // The same device id and token from another Windows context: computer and user share one
    // detail, the session has its own.
    const std::vector<Case> copies{
        {"other computer", {{"computer_name", "HOME-PC"}}, "windows client context mismatch"},
        {"other user", {{"windows_user", "ORVEK\\anna"}}, "windows client context mismatch"},
        {"other session", {{"windows_session_id", 3}}, "windows client session mismatch"},
    };
    for (const Case& c : copies) {
        const auto reply = registerDevice(device, c.overrides);
        EXPECT_EQ(reply->status, 403) << c.name;
        EXPECT_EQ(json::parse(reply->body), json({{"detail", c.detail}})) << c.name;
    }
    // Names compare without regard to case, as Windows does.
    EXPECT_EQ(registerDevice(device, {{"computer_name", "office-pc"}})->status, 200);

    adminPost("/admin/revoke", {{"device_id", device.deviceId}});
    const auto revoked = registerDevice(device);
    EXPECT_EQ(revoked->status, 403);
    // The exact body is compared, so the member and its text must match byte for byte.
    EXPECT_EQ(revoked->body, R"({"detail":"windows client registration is revoked"})");

    // revoked set to false lifts the revocation, and the same token registers again.
    adminPost("/admin/revoke", {{"device_id", device.deviceId}, {"revoked", false}});
    registerOk(device);
}

}  // namespace
}  // namespace orvek::test
