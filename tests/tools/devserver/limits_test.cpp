/*
 * Tests how the development server bounds what clients send: the token check before any field
 * check, a 64 KiB limit on text fields, the --max-body limit on whole bodies, and streaming of
 * large attachments to disk. Each test starts from a server run with --max-body 65536 unless it
 * sets extraArguments_ and calls restart(). After the refusals, the tests use the admin state and
 * the data folder to check that nothing was stored.
 */
#include <fstream>
#include <functional>
#include <sstream>

#include "devserver_fixture.h"

namespace orvek::test {
namespace {

using nlohmann::json;

// 64 * 1024 = 65536 bytes, the number the server names in its "longer than" messages.
constexpr std::size_t kFieldLimit = 64 * 1024;

class LimitsTest : public DevServerTest {
protected:
    // Returns the reply's detail member, or an empty string if it has none; the reply must exist
    // and its body must be JSON, or parse throws.
    std::string detail(const httplib::Result& reply) const {
        return json::parse(reply->body).value("detail", "");
    }
};

// A caller with a wrong token learns nothing about the fields it sent.
TEST_F(LimitsTest, AWrongTokenIsRefusedBeforeAnyFieldIsLookedAt) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // A token of another device: well formed, but not the one device 1 registered with.
    const std::string wrong = makeDevice(2).token;
    httplib::MultipartFormDataItems incomplete = serviceRequestForm(device.phone);
    // The form lacks only its address, so a 422 here would show that fields were checked before
    // the token.
    std::erase_if(incomplete, [](const auto& part) { return part.name == "address"; });

    // Each call is wrong in its own way, yet every one must give 401, showing the token is checked
    // first.
    const std::vector<std::pair<const char*, std::function<httplib::Result()>>> calls{
        {"push without target",
         [&] {
             return getWithToken("/api/push/messages", {{"device_id", device.deviceId}}, wrong);
         }},
        {"push without device", [&] { return getWithToken("/api/push/messages", {}, wrong); }},
        {"push of another device with a bad after_id",
         [&] {
             return getWithToken(
                 "/api/push/messages",
                 {{"target", "windows_client"}, {"device_id", device.deviceId}, {"after_id", "-1"}},
                 wrong);
         }},
        {"history without phone", [&] { return getWithToken("/api/requests/history", {}, wrong); }},
        {"service request without address",
         [&] { return postFormWithToken("/api/requests/service", incomplete, wrong); }},
        {"support request without fields",
         [&] {
             return postFormWithToken("/api/support/request", {{"phone", "", "", ""}}, wrong);
         }},
        {"rustdesk ready without id",
         [&] { return getWithToken("/api/support/rustdesk-ready", {}, wrong); }},
        {"registration of the device with bad details",
         [&] {
             // Bad phone and session 0 would alone give 422, but the wrong token must be refused
             // first.
             TestDevice other = device;
             other.token = wrong;
             other.phone = "not a phone";
             return registerDevice(other, {{"windows_session_id", 0}});
         }},
    };
    for (const auto& [name, call] : calls) {
        const auto reply = call();
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->status, 401) << name << ": " << reply->body;
    }
    // None of the refused calls may have created a service request.
    EXPECT_TRUE(adminState()["service_requests"].empty());
}

TEST_F(LimitsTest, TextFieldsLongerThan64KiBAreRefusedAsTooLarge) {
    // The body limit is raised to 1 MiB so that the 64 KiB field limit, not the body limit, is
    // what refuses the large fields.
    extraArguments_ = {"--max-body", "1048576"};
    restart();
    const TestDevice device = makeDevice(1);
    registerOk(device);
    const auto withProblem = [&](const std::string& problem) {
        httplib::MultipartFormDataItems form = serviceRequestForm(device.phone);
        // The form's own problem part is removed so the one added below is the only field of that
        // name.
        std::erase_if(form, [](const auto& part) { return part.name == "problem"; });
        form.push_back({"problem", problem, "", ""});
        return postFormWithToken("/api/requests/service", form, device.token);
    };
    // Exactly 65536 bytes is accepted with 201 and one byte more gives 413, so a field may reach
    // the limit.
    const auto atLimit = withProblem(std::string(kFieldLimit, 'a'));
    EXPECT_EQ(atLimit->status, 201) << atLimit->body;
    const auto overLimit = withProblem(std::string(kFieldLimit + 1, 'a'));
    EXPECT_EQ(overLimit->status, 413);
    EXPECT_EQ(detail(overLimit), "\"problem\" is longer than 65536 bytes");

    // The same limit holds for members of registration JSON and admin JSON bodies, not only form
    // fields.
    const auto longCompany =
        registerDevice(device, {{"company", std::string(kFieldLimit + 1, 'c')}});
    EXPECT_EQ(longCompany->status, 413);
    EXPECT_EQ(detail(longCompany), "\"company\" is longer than 65536 bytes");
    const auto longTitle =
        admin()->Post("/admin/push", json({{"title", std::string(kFieldLimit + 1, 't')}}).dump(),
                      "application/json");
    EXPECT_EQ(longTitle->status, 413);

    // The connection stays in step: the server answers the next call.
    EXPECT_EQ(adminState()["service_requests"].size(), 1u);
    registerOk(device);
}

TEST_F(LimitsTest, ABodyOverTheLimitIsRefusedAndNothingIsKept) {
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // A 100000-byte attachment exceeds the fixture's 65536-byte --max-body, so the whole body is
    // refused with 413.
    const auto reply = postFormWithToken(
        "/api/requests/service",
        serviceRequestForm(device.phone, {{"big.bin", std::string(100000, 'x')}}), device.token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_EQ(detail(reply), "Request body is too large");
    const auto refused = postFormWithToken(
        "/api/requests/service", serviceRequestForm(device.phone, {{"small.bin", "abc"}}), "");
    // Without a token even a small body is refused with 401.
    EXPECT_EQ(refused->status, 401);
    // Read to its end, then refused for a field.
    httplib::MultipartFormDataItems noAddress =
        serviceRequestForm(device.phone, {{"small.bin", "abc"}});
    std::erase_if(noAddress, [](const auto& part) { return part.name == "address"; });
    EXPECT_EQ(postFormWithToken("/api/requests/service", noAddress, device.token)->status, 422);
    // A multipart body that ends after the file content, with no closing boundary, must be
    // answered with 400.
    const auto truncated =
        requestServer()->Post("/api/requests/service", {{"X-Client-Token", device.token}},
                              "--x\r\nContent-Disposition: form-data; name=\"attachments\"; "
                              "filename=\"a.bin\"\r\n\r\nabc",
                              "multipart/form-data; boundary=x");
    EXPECT_EQ(truncated->status, 400);

    EXPECT_TRUE(adminState()["service_requests"].empty());
    // The uploads folder may exist but must be empty, and no attachments folder may exist, so no
    // refused request left a file behind.
    const auto uploads = dataFolder() / "uploads";
    EXPECT_TRUE(!std::filesystem::exists(uploads) || std::filesystem::is_empty(uploads));
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "attachments"));
}

// The peak resident memory of a process, in bytes.
std::uint64_t peakResidentBytes(pid_t pid) {
    // VmHWM in the process status file is the peak resident set in kB; a line such as "VmHWM:
    // 12345 kB" gives 12345 * 1024 bytes, as stoull skips the leading spaces and stops at " kB".
    // Returns 0 if the file or line is missing.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

char patternByte(std::size_t offset) {
    // Mixes the offset with its 4 KiB block number; for example, offset 4097 gives (4097 * 7 + 1)
    // & 0xff = 8.
    return static_cast<char>((offset * 7 + offset / 4096) & 0xff);
}

// The attachment goes to disk as it arrives: the server's memory does not grow
// with it.
TEST_F(LimitsTest, ALargeAttachmentIsWrittenToDiskAsItArrives) {
    constexpr std::size_t kSize = 256 * 1024 * 1024;
    // The limit allows the 256 MiB file plus 64 KiB for the text fields and multipart framing.
    extraArguments_ = {"--max-body", std::to_string(kSize + 65536)};
    restart();
    const TestDevice device = makeDevice(1);
    registerOk(device);
    // Taken after registration so the growth below counts only the upload; this needs Linux /proc.
    const std::uint64_t before = peakResidentBytes(server_->pid());
    ASSERT_GT(before, 0u);

    httplib::MultipartFormDataItems fields = serviceRequestForm(device.phone);
    httplib::MultipartFormDataProviderItems files{
        {"attachments",
         [](std::size_t offset, httplib::DataSink& sink) {
             // Called with the offset sent so far, each call writes at most 1 MiB; when offset +
             // size reaches kSize, for example at offset 255 MiB, done() ends the part.
             std::string chunk(std::min<std::size_t>(1 << 20, kSize - offset), '\0');
             for (std::size_t i = 0; i < chunk.size(); ++i) {
                 chunk[i] = patternByte(offset + i);
             }
             sink.write(chunk.data(), chunk.size());
             if (offset + chunk.size() == kSize) {
                 sink.done();
             }
             return true;
         },
         "disk.img", "application/octet-stream"},
    };
    auto client = requestServer();
    // 120-second timeouts give the 256 MiB transfer time to finish.
    client->set_write_timeout(120);
    client->set_read_timeout(120);
    const auto reply =
        client->Post("/api/requests/service", {{"X-Client-Token", device.token}}, fields, files);
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    ASSERT_EQ(reply->status, 201) << reply->body;

    // VmHWM never falls, so the difference is how far the peak rose during the upload; it must
    // stay under 64 MiB, a quarter of the file.
    const std::uint64_t grown = peakResidentBytes(server_->pid()) - before;
    EXPECT_LT(grown, 64u * 1024 * 1024) << "grew by " << grown / (1024 * 1024) << " MiB";
    RecordProperty("server_peak_growth_mib", static_cast<int>(grown / (1024 * 1024)));
    const json stored = adminState()["service_requests"].at(0)["attachments"].at(0);
    EXPECT_EQ(stored["name"], "disk.img");
    EXPECT_EQ(stored["size"], kSize);
    // stored_as is relative to the data folder; the size and bytes at the start, a third in and
    // the end must match the pattern sent.
    const auto path = dataFolder() / stored["stored_as"].get<std::string>();
    ASSERT_EQ(std::filesystem::file_size(path), kSize);
    std::ifstream file(path, std::ios::binary);
    for (std::size_t offset : {std::size_t{0}, kSize / 3, kSize - 1}) {
        file.seekg(static_cast<std::streamoff>(offset));
        EXPECT_EQ(file.get(), static_cast<unsigned char>(patternByte(offset))) << offset;
    }
}

}  // namespace
}  // namespace orvek::test
