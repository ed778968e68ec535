/*
 * Drives a local development server process for tests: SetUp starts a DevServerProcess on a data
 * folder with a log file, restart() stops it (requiring exit code 0) and starts another on the
 * same data folder, and client helpers open httplib connections to its request, website and admin
 * ports on the loopback interface. Builders make registration bodies and multipart forms from a
 * TestDevice, and the admin helpers record a nonfatal test failure and return JSON null instead of
 * throwing on an error reply.
 */
#include "devserver_fixture.h"

#include <fstream>
#include <sstream>

namespace orvek::test {

// Derives distinct fields from number: the device id embeds all its digits, the token is always 43
// characters of 'T' padding followed by the digits (7 gives 42 T's then "7"), and the phone takes
// only the first digit, so 3 and 31 share a phone.
TestDevice makeDevice(int number) {
    const std::string digits = std::to_string(number);
    TestDevice device;
    device.deviceId = "windows-1735000000000000" + digits + "-AbCdEfGhIjKlMnOp";
    device.token = std::string(43 - digits.size(), 'T') + digits;
    device.phone = "+7701000000" + digits.substr(0, 1);
    return device;
}

void DevServerTest::SetUp() {
    // The log goes to the test's folder so serverLog() can show it when the start fails.
    server_ = std::make_unique<DevServerProcess>(dataFolder(), folder_.path() / "server.log",
                                                 extraArguments_);
    ASSERT_TRUE(server_->started()) << serverLog();
}

void DevServerTest::restart() {
    // The old process must stop cleanly before the new one starts on the same data folder and log
    // path.
    ASSERT_EQ(server_->stop(), 0) << serverLog();
    server_ = std::make_unique<DevServerProcess>(dataFolder(), folder_.path() / "server.log",
                                                 extraArguments_);
    ASSERT_TRUE(server_->started()) << serverLog();
}

std::unique_ptr<httplib::Client> DevServerTest::requestServer() const {
    return std::make_unique<httplib::Client>("127.0.0.1", server_->requestPort());
}

std::unique_ptr<httplib::Client> DevServerTest::website() const {
    return std::make_unique<httplib::Client>("127.0.0.1", server_->websitePort());
}

std::unique_ptr<httplib::Client> DevServerTest::admin() const {
    return std::make_unique<httplib::Client>("127.0.0.1", server_->adminPort());
}

nlohmann::ordered_json DevServerTest::registrationBody(const TestDevice& device,
                                                       const nlohmann::json& overrides) {
    // ordered_json keeps the members in the order written here when dumped.
    nlohmann::ordered_json body = {
        {"target", "windows_client"},
        {"phone", device.phone},
        {"name", "Иван Петров"},
        {"first_name", "Иван"},
        {"last_name", "Петров"},
        {"company", "ТОО Ромашка"},
        {"rustdesk_id", ""},
        {"device_id", device.deviceId},
        {"computer_name", device.computerName},
        {"windows_user", device.windowsUser},
        {"windows_session_id", device.windowsSessionId},
        {"app_version", "1.0.28"},
        {"app_build", 29},
        {"platform", "Windows"},
        {"user_agent", "ORVEK Windows Client 1.0.28 (29)"},
        {"client_token", device.token},
    };
    // Each override replaces or adds one top-level member, e.g. {"app_build": 30} changes only
    // that field; a null value sets the member to null instead of removing it.
    for (const auto& [key, value] : overrides.items()) {
        body[key] = value;
    }
    return body;
}

httplib::Result DevServerTest::registerDevice(const TestDevice& device,
                                              const nlohmann::json& overrides) const {
    // The token is sent both as the X-Client-Token header and as client_token in the body.
    const httplib::Headers headers{{"X-Client-Token", device.token},
                                   {"Accept", "application/json"}};
    return requestServer()->Post("/api/app/register", headers,
                                 registrationBody(device, overrides).dump(), "application/json");
}

void DevServerTest::registerOk(const TestDevice& device) const {
    const auto reply = registerDevice(device);
    // ASSERT inside a void helper returns only from this helper; the calling test goes on unless
    // it checks HasFatalFailure().
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
}

namespace {

httplib::Headers tokenHeaders(const std::string& token) {
    httplib::Headers headers;
    // An empty token sends no header at all, so requests without one can be tested.
    if (!token.empty()) {
        headers.emplace("X-Client-Token", token);
    }
    return headers;
}

}  // namespace

httplib::Result DevServerTest::getWithToken(const std::string& path, const httplib::Params& query,
                                            const std::string& token) const {
    return requestServer()->Get(path, query, tokenHeaders(token));
}

httplib::Result DevServerTest::postFormWithToken(const std::string& path,
                                                 const httplib::MultipartFormDataItems& form,
                                                 const std::string& token) const {
    return requestServer()->Post(path, tokenHeaders(token), form);
}

nlohmann::json DevServerTest::adminPost(const std::string& path, const nlohmann::json& body) const {
    const auto reply = admin()->Post(path, body.dump(), "application/json");
    // Any 2xx status counts as success; a body that is not JSON makes parse throw.
    if (!reply || reply->status / 100 != 2) {
        ADD_FAILURE() << "admin call " << path << " failed: " << (reply ? reply->body : "no reply");
        return nullptr;
    }
    return nlohmann::json::parse(reply->body);
}

nlohmann::json DevServerTest::adminState() const {
    const auto reply = admin()->Get("/admin/state");
    // Unlike adminPost, only status 200 is accepted here.
    if (!reply || reply->status != 200) {
        ADD_FAILURE() << "admin state failed";
        return nullptr;
    }
    return nlohmann::json::parse(reply->body);
}

std::string DevServerTest::serverLog() const {
    // A missing log file reads as an empty string.
    std::ifstream file(folder_.path() / "server.log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

httplib::MultipartFormDataItems serviceRequestForm(
    const std::string& phone, const std::vector<std::pair<std::string, std::string>>& files) {
    // Each item is name, content, file name and content type; plain text fields leave the last two
    // empty.
    httplib::MultipartFormDataItems form{
        {"name", "Иван Петров", "", ""}, {"company", "ТОО Ромашка", "", ""},
        {"phone", phone, "", ""},        {"address", "г. Алматы, ул. Абая, 1", "", ""},
        {"service_place", "", "", ""},   {"problem", "Не печатает принтер", "", ""},
        {"source", "Windows", "", ""},
    };
    for (const auto& [name, content] : files) {
        // Every file becomes one more part under the same "attachments" field name, carrying its
        // own file name.
        form.push_back({"attachments", content, name, "application/octet-stream"});
    }
    return form;
}

httplib::MultipartFormDataItems supportRequestForm(const TestDevice& device,
                                                   const std::string& rustDeskId) {
    // windows_session_id is sent as decimal text because every form field is a string.
    return {
        {"phone", device.phone, "", ""},
        {"first_name", "Иван", "", ""},
        {"last_name", "Петров", "", ""},
        {"company", "ТОО Ромашка", "", ""},
        {"rustdesk_id", rustDeskId, "", ""},
        {"computer_name", device.computerName, "", ""},
        {"windows_user", device.windowsUser, "", ""},
        {"windows_session_id", std::to_string(device.windowsSessionId), "", ""},
    };
}

}  // namespace orvek::test
