/*
 * Tests storing service requests with multipart attachments, listing them per phone, answering
 * repeats by idempotency key and refusing incomplete forms. Each test registers devices, posts
 * forms built by serviceRequestForm with the device token, and checks the server's state through
 * adminState and the files under dataFolder. fileContent reads a stored attachment back in binary,
 * and ServiceRequestTest::history fetches a phone's list expecting 200.
 */
#include <fstream>
#include <sstream>

#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

// Reads the whole file in binary; a missing file yields an empty string, so the comparison fails
// instead of throwing.
std::string fileContent(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

class ServiceRequestTest : public DevServerTest {
protected:
    json history(const TestDevice& device) const {
        const auto reply =
            getWithToken("/api/requests/history", {{"phone", device.phone}}, device.token);
        EXPECT_EQ(reply->status, 200) << reply->body;
        return json::parse(reply->body);
    }
};

TEST_F(ServiceRequestTest, StoresARequestWithTwoAttachmentsAndListsIt) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // Two files of one name from different folders, one of them binary.
    const std::string photo("\x89PNG\r\n\x1a\n\0\xff", 10);
    const std::string scan = "%PDF-1.4 scan";
    // The photo's length argument keeps its embedded NUL and the 0xff after it, which the literal
    // alone would cut at the NUL; both parts are named photo.png.
    const auto reply = postFormWithToken(
        "/api/requests/service",
        serviceRequestForm(device.phone, {{"photo.png", photo}, {"photo.png", scan}}),
        device.token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 201);
    // The first request gets id 1 and the status a new request starts with, as the second one
    // shows below.
    EXPECT_EQ(json::parse(reply->body), json({{"request_id", 1}, {"status", "Новая"}}));

    const json stored = adminState()["service_requests"].at(0);
    EXPECT_EQ(stored["problem"], "Не печатает принтер");
    // The form gave no service place, so it is stored as an empty string.
    EXPECT_EQ(stored["service_place"], "");
    ASSERT_EQ(stored["attachments"].size(), 2u);
    EXPECT_EQ(stored["attachments"][0]["name"], "photo.png");
    EXPECT_EQ(stored["attachments"][0]["size"], photo.size());
    EXPECT_EQ(stored["attachments"][1]["size"], scan.size());
    // Each attachment has its own stored_as name, so the two same-named files don't overwrite each
    // other.
    EXPECT_EQ(fileContent(dataFolder() / stored["attachments"][0]["stored_as"].get<std::string>()),
              photo);
    EXPECT_EQ(fileContent(dataFolder() / stored["attachments"][1]["stored_as"].get<std::string>()),
              scan);

    // Without attachments; the history lists the newest first.
    const auto second =
        postFormWithToken("/api/requests/service", serviceRequestForm(device.phone), device.token);
    EXPECT_EQ(json::parse(second->body).at("request_id"), 2);
    // Only request 1 changes status, which tells the two entries apart in the history.
    adminPost("/admin/request-status", {{"request_id", 1}, {"status", "В работе"}});

    const json entries = history(device);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["request_id"], 2);
    EXPECT_EQ(entries[0]["status"], "Новая");
    EXPECT_EQ(entries[1]["request_id"], 1);
    EXPECT_EQ(entries[1]["status"], "В работе");
    EXPECT_EQ(entries[1]["problem"], "Не печатает принтер");
    EXPECT_EQ(entries[1]["address"], "г. Алматы, ул. Абая, 1");
    EXPECT_EQ(entries[1]["source"], "Windows");
    EXPECT_TRUE(entries[1]["created_at"].is_string());
}

// A client that sends a request again with its key, because it never saw
// the answer, gets the first number; the key outlives a restart, and is the
// device's own.
TEST_F(ServiceRequestTest, ARepeatedIdempotencyKeyGetsTheFirstNumberAndStoresNothing) {
    const TestDevice device = makeDevice(1);
    const TestDevice other = makeDevice(2);
    registerOk(device);
    registerOk(other);
    // Posts one attachment with an optional Idempotency-Key; a failed call returns {0, ""} so
    // comparisons fail instead of reading a null result.
    const auto post = [this](const TestDevice& sender, const std::string& key,
                             const std::string& file) {
        httplib::Headers headers{{"X-Client-Token", sender.token}};
        if (!key.empty()) {
            headers.emplace("Idempotency-Key", key);
        }
        const auto reply = requestServer()->Post(
            "/api/requests/service", headers, serviceRequestForm(sender.phone, {{"a.txt", file}}));
        EXPECT_TRUE(reply);
        return reply ? std::pair(reply->status, reply->body) : std::pair(0, std::string());
    };
    const std::string key = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(post(device, key, "first"),
              std::pair(201, json({{"request_id", 1}, {"status", "Новая"}}).dump()));
    // A repeat gets the first answer even with different file content.
    EXPECT_EQ(post(device, key, "second").second,
              json({{"request_id", 1}, {"status", "Новая"}}).dump());
    // The key is still known after the restart.
    restart();
    EXPECT_EQ(post(device, key, "third").second,
              json({{"request_id", 1}, {"status", "Новая"}}).dump());
    // Another key, no key, and the same key from another device are new requests.
    EXPECT_EQ(json::parse(post(device, "other", "x").second)["request_id"], 2);
    EXPECT_EQ(json::parse(post(device, "", "x").second)["request_id"], 3);
    // The same key from another device is a new request, so keys are kept per device.
    EXPECT_EQ(json::parse(post(other, key, "x").second)["request_id"], 4);
    // A 201-character key is refused with 400.
    EXPECT_EQ(post(device, std::string(201, 'k'), "x").first, 400);

    const json requests = adminState()["service_requests"];
    ASSERT_EQ(requests.size(), 4u);
    // Request 1 keeps the first upload, not the content of either repeat.
    EXPECT_EQ(
        fileContent(dataFolder() / requests[0]["attachments"][0]["stored_as"].get<std::string>()),
        "first");
    // Nothing of the repeated requests is left in the upload folder.
    const std::filesystem::path uploads = dataFolder() / "uploads";
    EXPECT_TRUE(!std::filesystem::exists(uploads) || std::filesystem::is_empty(uploads));
}

TEST_F(ServiceRequestTest, HistoryBelongsToTheRegisteredPhone) {
    const TestDevice anna = makeDevice(1);
    TestDevice colleague = makeDevice(2);
    // Two devices share one phone.
    colleague.phone = anna.phone;
    const TestDevice boris = makeDevice(3);
    registerOk(anna);
    registerOk(colleague);
    registerOk(boris);
    postFormWithToken("/api/requests/service", serviceRequestForm(anna.phone), anna.token);

    EXPECT_EQ(history(colleague).size(), 1u);  // the same number on another computer
    EXPECT_TRUE(history(boris).empty());
    // Boris's token with Anna's phone is refused: the phone must match the token's registration.
    EXPECT_EQ(getWithToken("/api/requests/history", {{"phone", anna.phone}}, boris.token)->status,
              403);
    // Leaving out the phone is a validation error.
    EXPECT_EQ(getWithToken("/api/requests/history", {}, anna.token)->status, 422);
}

TEST_F(ServiceRequestTest, RefusesIncompleteFormsAndStoresNothing) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // without drops one field from the standard form; with then appends it with the given value
    // and no file name or content type.
    const auto without = [&](const std::string& field) {
        httplib::MultipartFormDataItems form = serviceRequestForm(device.phone);
        std::erase_if(form, [&](const auto& part) { return part.name == field; });
        return form;
    };
    const auto with = [&](const std::string& field, const std::string& value) {
        httplib::MultipartFormDataItems form = without(field);
        form.push_back({field, value, "", ""});
        return form;
    };
    // Each form lacks a field, or carries a blank or non-UTF-8 problem.
    const std::vector<std::pair<const char*, httplib::MultipartFormDataItems>> forms{
        {"no address", without("address")},
        {"blank problem", with("problem", " \n ")},
        {"no phone", without("phone")},
        {"problem not UTF-8", with("problem", "\xff\xfe")},
    };
    for (const auto& [name, form] : forms) {
        const auto reply = postFormWithToken("/api/requests/service", form, device.token);
        EXPECT_EQ(reply->status, 422) << name << ": " << reply->body;
    }
    const auto jsonBody = requestServer()->Post(
        "/api/requests/service", {{"X-Client-Token", device.token}}, "{}", "application/json");
    // The endpoint takes only multipart forms, so a JSON body gets 415.
    EXPECT_EQ(jsonBody->status, 415);

    EXPECT_TRUE(adminState()["service_requests"].empty());
    // No attachments folder is created for refused forms.
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "attachments"));
}

}  // namespace
}  // namespace orvek::test
