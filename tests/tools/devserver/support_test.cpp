#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

class SupportTest : public DevServerTest {
protected:
    httplib::Result ready(const std::string& rustDeskId, const TestDevice& device) const {
        return getWithToken("/api/support/rustdesk-ready", {{"rustdesk_id", rustDeskId}},
                            device.token);
    }
    httplib::Result requestSupport(const TestDevice& device,
                                   const httplib::MultipartFormDataItems& form) const {
        return postFormWithToken("/api/support/request", form, device.token);
    }
};

TEST_F(SupportTest, RustDeskIdIsReadyOnceTheAdminMarksIt) {
    const TestDevice device = makeDevice(1);
    registerOk(device);

    EXPECT_EQ(json::parse(ready("123456789", device)->body),
              json({{"rustdesk_id", "123456789"}, {"registered", false}}));
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    EXPECT_EQ(json::parse(ready("123456789", device)->body).at("registered"), true);
    EXPECT_EQ(json::parse(ready("987654321", device)->body).at("registered"), false);

    for (const char* invalid : {"", "000000", "12345", "1234567890123", "12345a"}) {
        EXPECT_EQ(ready(invalid, device)->status, 422) << invalid;
    }
}

TEST_F(SupportTest, QueuesOneWaitingConnectionPerDevice) {
    const TestDevice device = makeDevice(1);
    registerOk(device);

    const auto unconfirmed = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(unconfirmed->status, 409);
    EXPECT_EQ(json::parse(unconfirmed->body).at("detail"),
              "Сервер ORVEK ещё не подтвердил RustDesk ID этого компьютера. Повторите попытку.");

    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    const auto first = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(first->status, 201);
    EXPECT_EQ(
        json::parse(first->body),
        json({{"ok", true}, {"session_id", 1}, {"is_existing", false}, {"status", "waiting"}}));

    const auto again = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(json::parse(again->body).at("session_id"), 1);
    EXPECT_EQ(json::parse(again->body).at("is_existing"), true);

    adminPost("/admin/support-close", {{"session_id", 1}});
    const auto afterClose = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(json::parse(afterClose->body).at("session_id"), 2);
    EXPECT_EQ(json::parse(afterClose->body).at("is_existing"), false);

    const json queue = adminState()["support_requests"];
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["status"], "closed");
    EXPECT_EQ(queue[1]["status"], "waiting");
    EXPECT_EQ(queue[1]["windows_user"], device.windowsUser);
    EXPECT_EQ(queue[1]["windows_session_id"], 2);
}

TEST_F(SupportTest, IncompleteRequestGetsADetailForTheCustomer) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    httplib::MultipartFormDataItems noSession = supportRequestForm(device);
    noSession.pop_back();
    httplib::MultipartFormDataItems sessionZero = noSession;
    sessionZero.push_back({"windows_session_id", "0", "", ""});

    for (const auto& form : {noSession, sessionZero, supportRequestForm(device, "000000")}) {
        const auto reply = requestSupport(device, form);
        EXPECT_EQ(reply->status, 422);
        EXPECT_EQ(json::parse(reply->body).at("detail"),
                  "Запрос на подключение не принят: данные клиента или компьютера неполные.");
    }
    EXPECT_TRUE(adminState()["support_requests"].empty());
}

}  // namespace
}  // namespace orvek::test
