/*
 * Checks the push message feed: which messages a device sees, paging by after_id, and refusal of
 * other devices' tokens and of bad queries. Messages are posted through the admin port and
 * numbered from 1 in the order they were posted.
 */
#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class PushTest : public DevServerTest {
protected:
    // Polls as the Windows client does, with the token passed separately so a test can send
    // another device's.
    httplib::Result poll(const TestDevice& device, const std::string& afterId,
                         const std::string& token) const {
        return getWithToken(
            "/api/push/messages",
            {{"target", "windows_client"}, {"device_id", device.deviceId}, {"after_id", afterId}},
            token);
    }

    // The ids from a poll by the device with its own token, in reply order; a status other than
    // 200 is a failure.
    std::vector<std::int64_t> idsAfter(const TestDevice& device, const std::string& afterId) const {
        const auto reply = poll(device, afterId, device.token);
        EXPECT_EQ(reply->status, 200) << reply->body;
        const json body = json::parse(reply->body);
        std::vector<std::int64_t> ids;
        for (const auto& message : body.at("messages")) {
            ids.push_back(message.at("id"));
        }
        return ids;
    }
};

TEST_F(PushTest, DeliversMessagesForTheDeviceAndForAllAfterTheGivenId) {
    const TestDevice anna = makeDevice(1);
    const TestDevice boris = makeDevice(2);
    registerOk(anna);
    registerOk(boris);

    adminPost("/admin/push", {{"title", "Скидки"}, {"body", "Заправка -20%"}});
    adminPost("/admin/push", {{"title", "Борису"}, {"body", "b"}, {"device_id", boris.deviceId}});
    adminPost("/admin/push", {{"title", "Анне"},
                              {"body", "Ваш ноутбук готов"},
                              {"url", "https://orvek.kz/4"},
                              {"device_id", anna.deviceId}});
    adminPost("/admin/push", {{"title", "Всем"}, {"body", "c"}});

    // anna gets broadcasts 1 and 4 and her own 3, but not 2, which is for boris.
    const auto first = poll(anna, "0", anna.token);
    ASSERT_EQ(first->status, 200);
    const json messages = json::parse(first->body).at("messages");
    ASSERT_EQ(messages.size(), 3u);
    // A message carries only id, title, body and url.
    EXPECT_EQ(messages[1], json({{"id", 3},
                                 {"title", "Анне"},
                                 {"body", "Ваш ноутбук готов"},
                                 {"url", "https://orvek.kz/4"}}));
    // after_id is exclusive: after 3 only 4 comes, after 4 nothing.
    EXPECT_EQ(idsAfter(anna, "3"), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(idsAfter(anna, "4"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(idsAfter(boris, "0"), (std::vector<std::int64_t>{1, 2, 4}));

    // A new installation starts after the messages that already exist.
    const auto registration = registerDevice(makeDevice(3));
    // latest_push_id is the highest id at registration, 4 here, so a new device polls only for
    // later messages.
    EXPECT_EQ(json::parse(registration->body).at("latest_push_id"), 4);
}

TEST_F(PushTest, RefusesOtherDevicesAndBadQueries) {
    const TestDevice anna = makeDevice(1);
    const TestDevice boris = makeDevice(2);
    registerOk(anna);
    registerOk(boris);

    // boris's valid token cannot read anna's feed.
    EXPECT_EQ(poll(anna, "0", boris.token)->status, 401);
    // after_id must be a non-negative integer, and a trailing non-digit is refused as well.
    EXPECT_EQ(poll(anna, "-1", anna.token)->status, 422);
    EXPECT_EQ(poll(anna, "1x", anna.token)->status, 422);
    const auto wrongTarget = getWithToken(
        "/api/push/messages", {{"target", "android"}, {"device_id", anna.deviceId}}, anna.token);
    EXPECT_EQ(wrongTarget->status, 422);

    // Pushing to an unregistered device id gives 404 instead of storing a message.
    const auto unknownDevice =
        admin()->Post("/admin/push", json({{"title", "t"}, {"device_id", "windows-nobody"}}).dump(),
                      "application/json");
    EXPECT_EQ(unknownDevice->status, 404);
}

}  // namespace
}  // namespace orvek::test
