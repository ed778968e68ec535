/*
 * Checks that the server's state in the data folder survives a restart, and that a damaged state
 * file stops the start without being overwritten.
 */
#include <fstream>

#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class PersistenceTest : public DevServerTest {};

TEST_F(PersistenceTest, RestartKeepsTheData) {
    const TestDevice anna = makeDevice(1);
    const TestDevice boris = makeDevice(2);
    registerOk(anna);
    registerOk(boris);
    // Before the restart: one service request with an attachment, one broadcast message, a
    // registered remote-help id and a revoked device.
    postFormWithToken("/api/requests/service",
                      serviceRequestForm(anna.phone, {{"scan.pdf", "%PDF"}}), anna.token);
    adminPost("/admin/push", {{"title", "Скидки"}, {"body", "Заправка -20%"}});
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    adminPost("/admin/revoke", {{"device_id", boris.deviceId}});

    restart();

    // The token binding survived: only the first token is accepted.
    TestDevice impostor = anna;
    impostor.token = makeDevice(3).token;
    // After the restart, anna's device still refuses another token with 401 and accepts its own,
    // and boris stays revoked with 403.
    EXPECT_EQ(registerDevice(impostor)->status, 401);
    registerOk(anna);
    EXPECT_EQ(registerDevice(boris)->status, 403);

    const auto history = getWithToken("/api/requests/history", {{"phone", anna.phone}}, anna.token);
    const json entries = json::parse(history->body);
    ASSERT_EQ(entries.size(), 1u);
    // History lists the attachment by the name the client sent.
    EXPECT_EQ(entries[0]["attachments"], json({"scan.pdf"}));

    const auto messages = getWithToken(
        "/api/push/messages",
        {{"target", "windows_client"}, {"device_id", anna.deviceId}, {"after_id", "0"}},
        anna.token);
    EXPECT_EQ(json::parse(messages->body).at("messages").size(), 1u);
    const auto ready =
        getWithToken("/api/support/rustdesk-ready", {{"rustdesk_id", "123456789"}}, anna.token);
    EXPECT_EQ(json::parse(ready->body).at("registered"), true);

    // Numbers go on from where they were.
    const auto next =
        postFormWithToken("/api/requests/service", serviceRequestForm(anna.phone), anna.token);
    // The first request was number 1, so the next one must be 2 rather than starting again at 1.
    EXPECT_EQ(json::parse(next->body).at("request_id"), 2);
}

TEST_F(PersistenceTest, RefusesToStartOnADamagedStateInsteadOfLosingIt) {
    // stop() must report exit code 0, a clean shutdown, before the state file is damaged.
    ASSERT_EQ(server_->stop(), 0);
    const std::filesystem::path stateFile = dataFolder() / "state.json";
    // Truncated JSON leaves the state file unreadable.
    std::ofstream(stateFile) << "{\"next_request_id\": ";

    const ProcessOutcome outcome =
        DevServerProcess::runToEnd({"--data", dataFolder().string(), "--request-port", "0",
                                    "--website-port", "0", "--admin-port", "0"},
                                   folder_.path() / "damaged.log");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.errorOutput.find("cannot load"), std::string::npos) << outcome.errorOutput;
    std::ifstream kept(stateFile);
    // The file must still hold exactly the damaged text, so the failed start did not replace it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"next_request_id\": ");
}

}  // namespace
}  // namespace orvek::test
