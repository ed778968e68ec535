/*
 * Runs five client endpoints through one table of calls that differ only in the token they send.
 * Each endpoint gets the same three token checks, and after the device is revoked each gets the
 * same refusal.
 */
#include <functional>

#include "devserver_fixture.h"

namespace orvek::test {
namespace {

class TokenCheckTest : public DevServerTest {};

TEST_F(TokenCheckTest, EveryCallChecksTheClientToken) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // Registers the RustDesk ID that the "rustdesk ready" call asks about, so that call can answer
    // with a 2xx when the token is valid.
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});

    using Call = std::function<httplib::Result(const std::string& token)>;
    const std::vector<std::pair<const char*, Call>> endpoints{
        {"push messages",
         [&](const std::string& token) {
             return getWithToken(
                 "/api/push/messages",
                 {{"target", "windows_client"}, {"device_id", device.deviceId}, {"after_id", "0"}},
                 token);
         }},
        {"service request",
         [&](const std::string& token) {
             return postFormWithToken("/api/requests/service", serviceRequestForm(device.phone),
                                      token);
         }},
        {"history",
         [&](const std::string& token) {
             return getWithToken("/api/requests/history", {{"phone", device.phone}}, token);
         }},
        {"rustdesk ready",
         [&](const std::string& token) {
             return getWithToken("/api/support/rustdesk-ready", {{"rustdesk_id", "123456789"}},
                                 token);
         }},
        {"support request",
         [&](const std::string& token) {
             return postFormWithToken("/api/support/request", supportRequestForm(device), token);
         }},
    };

    for (const auto& [name, call] : endpoints) {
        const auto valid = call(device.token);
        ASSERT_TRUE(valid) << name;
        // Any 2xx passes, because dividing by 100 keeps only the status class: both 200 and 201
        // give 2.
        EXPECT_EQ(valid->status / 100, 2) << name << ": " << valid->body;
        EXPECT_EQ(call("")->status, 401) << name;
        // makeDevice(2) is never registered, so its token belongs to no known device and must
        // still get 401.
        EXPECT_EQ(call(makeDevice(2).token)->status, 401) << name;
    }

    // With no "revoked" field the admin endpoint revokes. The same token that passed above now
    // meets 403 rather than 401.
    adminPost("/admin/revoke", {{"device_id", device.deviceId}});
    for (const auto& [name, call] : endpoints) {
        const auto revoked = call(device.token);
        EXPECT_EQ(revoked->status, 403) << name;
        EXPECT_EQ(revoked->body, R"({"detail":"windows client registration is revoked"})") << name;
    }
}

}  // namespace
}  // namespace orvek::test
