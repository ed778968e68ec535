/*
 * Tests the remote-support flow: checking whether a RustDesk ID is confirmed, queuing one waiting
 * session per device, refusing requests that don't match the device's registration, confirming an
 * ID automatically after a delay on the admin clock, and opening the RustDesk ports. SupportTest
 * wraps the two support endpoints, sending the device token. Confirmation comes from
 * /admin/rustdesk or, in AutomaticConfirmationTest, from advancing the admin clock. Subclasses
 * append server arguments in their constructors, before SetUp runs.
 */
#include "devserver_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace orvek::test {
namespace {

using nlohmann::json;

class SupportTest : public DevServerTest {
protected:
    // The reply echoes the asked id with a registered flag.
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

    // Before the admin marks it, a well-formed id gets registered false, not an error.
    EXPECT_EQ(json::parse(ready("123456789", device)->body),
              json({{"rustdesk_id", "123456789"}, {"registered", false}}));
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    EXPECT_EQ(json::parse(ready("123456789", device)->body).at("registered"), true);
    // Marking one id confirms only that id.
    EXPECT_EQ(json::parse(ready("987654321", device)->body).at("registered"), false);

    // Refused: empty, all zeros, five digits, thirteen digits, and a letter among digits.
    for (const char* invalid : {"", "000000", "12345", "1234567890123", "12345a"}) {
        EXPECT_EQ(ready(invalid, device)->status, 422) << invalid;
    }
}

TEST_F(SupportTest, QueuesOneWaitingConnectionPerDevice) {
    const TestDevice device = makeDevice(1);
    registerOk(device);

    const auto unconfirmed = requestSupport(device, supportRequestForm(device));
    // Without a confirmed id the request is refused with 409 and a detail meant for the customer.
    EXPECT_EQ(unconfirmed->status, 409);
    EXPECT_EQ(json::parse(unconfirmed->body).at("detail"),
              "Сервер ORVEK ещё не подтвердил RustDesk ID этого компьютера. Повторите попытку.");

    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    const auto first = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(first->status, 201);
    EXPECT_EQ(
        json::parse(first->body),
        json({{"ok", true}, {"session_id", 1}, {"is_existing", false}, {"status", "waiting"}}));

    // While a session waits, asking again returns it with 200 and is_existing true instead of
    // opening another.
    const auto again = requestSupport(device, supportRequestForm(device));
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(json::parse(again->body).at("session_id"), 1);
    EXPECT_EQ(json::parse(again->body).at("is_existing"), true);

    adminPost("/admin/support-close", {{"session_id", 1}});
    const auto afterClose = requestSupport(device, supportRequestForm(device));
    // Once closed, the next request opens session 2.
    EXPECT_EQ(json::parse(afterClose->body).at("session_id"), 2);
    EXPECT_EQ(json::parse(afterClose->body).at("is_existing"), false);

    const json queue = adminState()["support_requests"];
    ASSERT_EQ(queue.size(), 2u);
    // The closed session stays in the queue with its status.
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
    // Drops the last part, which this test takes to be windows_session_id, since sessionZero adds
    // it back as "0".
    noSession.pop_back();
    httplib::MultipartFormDataItems sessionZero = noSession;
    sessionZero.push_back({"windows_session_id", "0", "", ""});

    // The third form is built with "000000" as its second argument; all three get the same 422
    // detail.
    for (const auto& form : {noSession, sessionZero, supportRequestForm(device, "000000")}) {
        const auto reply = requestSupport(device, form);
        EXPECT_EQ(reply->status, 422);
        EXPECT_EQ(json::parse(reply->body).at("detail"),
                  "Запрос на подключение не принят: данные клиента или компьютера неполные.");
    }
    // Nothing is queued for any of them.
    EXPECT_TRUE(adminState()["support_requests"].empty());
}

TEST_F(SupportTest, OnlyTheRegisteredDeviceMayAskForItself) {
    const TestDevice device = makeDevice(1);
    const TestDevice other = makeDevice(2);
    registerOk(device);
    registerOk(other);
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}});
    const std::string refused =
        "Запрос на подключение не принят: данные не совпадают с регистрацией этого компьютера.";

    // Copies the device's form with one named field set to another value.
    const auto changed = [&](const char* field, const std::string& value) {
        httplib::MultipartFormDataItems form = supportRequestForm(device);
        for (auto& item : form) {
            if (item.name == field) {
                item.content = value;
            }
        }
        return form;
    };
    // sender refers to a device that outlives the array.
    const struct {
        const char* name;
        httplib::MultipartFormDataItems form;
        const TestDevice& sender;
    } cases[] = {
        {"another phone", changed("phone", other.phone), device},
        {"another computer", changed("computer_name", "OTHER-PC"), device},
        {"another Windows user", changed("windows_user", "ORVEK\\anna"), device},
        {"another session", changed("windows_session_id", "3"), device},
        {"another device's token", supportRequestForm(device), other},
    };
    // Each mismatch of phone, computer, Windows user, session or token gets the same 403 detail.
    for (const auto& c : cases) {
        const auto reply = requestSupport(c.sender, c.form);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, 403) << c.name;
        EXPECT_EQ(json::parse(reply->body).at("detail"), refused) << c.name;
    }
    EXPECT_TRUE(adminState()["support_requests"].empty());

    // Letter case of the computer and the user is Windows' own business.
    httplib::MultipartFormDataItems sameInOtherCase = changed("computer_name", "office-pc");
    // A computer name differing only in letter case still matches.
    EXPECT_EQ(requestSupport(device, sameInOtherCase)->status, 201);
}

class AutomaticConfirmationTest : public SupportTest {
protected:
    AutomaticConfirmationTest() {
        // Ids carried by a registration are confirmed one second after it.
        extraArguments_.insert(extraArguments_.end(), {"--confirm-rustdesk-after", "1"});
    }
};

TEST_F(AutomaticConfirmationTest, AnIdARegistrationCarriedIsConfirmedAfterTheDelay) {
    const TestDevice device = makeDevice(1);
    // The id arrives with the registration; it is confirmed only once the admin clock reaches the
    // delay.
    const auto registered = registerDevice(device, {{"rustdesk_id", "123456789"}});
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200);
    const auto isRegistered = [&](const std::string& id) {
        return json::parse(ready(id, device)->body).at("registered").get<bool>();
    };

    EXPECT_FALSE(isRegistered("123456789"));
    EXPECT_FALSE(isRegistered("987654321"));
    // The clock moves forward only.
    const auto moved =
        admin()->Post("/admin/clock", R"({"advance_seconds": -1})", "application/json");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 422);
    // One second on the admin clock meets the one-second delay.
    EXPECT_EQ(adminPost("/admin/clock", {{"advance_seconds", 1}})["advanced_seconds"], 1);
    EXPECT_TRUE(isRegistered("123456789"));
    // Never carried by a registration of this device.
    EXPECT_FALSE(isRegistered("987654321"));
    EXPECT_EQ(adminState()["registered_rustdesk_ids"], json({"123456789"}));

    // What the admin unmarks stays unmarked.
    adminPost("/admin/rustdesk", {{"rustdesk_id", "123456789"}, {"registered", false}});
    // advanced_seconds is the running total: 1 + 5 = 6.
    EXPECT_EQ(adminPost("/admin/clock", {{"advance_seconds", 5}})["advanced_seconds"], 6);
    EXPECT_FALSE(isRegistered("123456789"));
}

class RustDeskPortsTest : public SupportTest {
protected:
    RustDeskPortsTest() {
        // Port 0 for both lets the server choose; the chosen numbers are read back from
        // ports.json.
        extraArguments_.insert(extraArguments_.end(),
                               {"--rustdesk-id-port", "0", "--rustdesk-relay-port", "0"});
    }
};

TEST_F(RustDeskPortsTest, BothPortsAcceptConnectionsOnLoopback) {
    // The server writes ports.json into the fixture folder.
    std::ifstream file(folder_.path() / "ports.json");
    const json ports = json::parse(file);
    for (const char* name : {"rustdesk_id", "rustdesk_relay"}) {
        ASSERT_TRUE(ports.contains(name)) << ports.dump();
        const int port = ports.at(name).get<int>();
        ASSERT_GT(port, 0);
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A successful connect on loopback shows each port is listening.
        EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << name;
        ::close(socket);
    }
}

}  // namespace
}  // namespace orvek::test
