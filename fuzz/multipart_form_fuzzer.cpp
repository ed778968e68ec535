// A multipart/form-data call to the development server: the request goes
// through cpp-httplib's own reading of the request and its parts, as the
// server streams them (text in memory, files to disk), then through the
// fields the server's handlers read.
//
// Input: the Content-Type value, a line feed, then the body.

#include <httplib.h>

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "field_rules.h"
#include "fuzz_check.h"
#include "http_error.h"
#include "multipart_form.h"

namespace {

constexpr std::uint64_t kMaxBodyBytes = 1024 * 1024;

using orvek::devserver::HttpError;
using orvek::devserver::MultipartForm;

// A request read from memory; the answer is dropped.
class MemoryStream final : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view input) : input_(input) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* buffer, size_t size) override {
        const size_t n = std::min(size, input_.size());
        std::memcpy(buffer, input_.data(), n);
        input_.remove_prefix(n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 50000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 18080;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string_view input_;
};

// The server's request reading, without a socket.
class MemoryServer final : public httplib::Server {
public:
    void serve(std::string_view request) {
        MemoryStream stream(request);
        bool closed = false;
        process_request(stream, /*close_connection=*/true, closed, nullptr);
    }
};

// The fields the request and support handlers read.
constexpr const char* kTextFields[] = {
    "name",
    "company",
    "phone",
    "address",
    "service_place",
    "problem",
    "source",
    "first_name",
    "last_name",
    "rustdesk_id",
    "computer_name",
    "windows_user",
    "windows_session_id",
};

std::string_view servedBody;  // of the call being served

// Where the form puts its file parts; each form removes its own.
const std::filesystem::path& uploadFolder() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/multipart-form-fuzzer-XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern) != nullptr);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string fileContent(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void readForm(const httplib::Request& request, const httplib::ContentReader& reader) {
    try {
        const MultipartForm form(request, reader, uploadFolder(), kMaxBodyBytes);
        for (const char* name : kTextFields) {
            try {
                const std::string text = form.optionalText(name);
                FUZZ_CHECK(orvek::devserver::isUtf8(text));
                // Parts are cut out of the body as sent, never made up.
                FUZZ_CHECK(servedBody.find(text) != std::string_view::npos);
                FUZZ_CHECK(text.size() <= orvek::devserver::kMaxTextFieldBytes);
                const std::string required = form.requiredText(name);
                FUZZ_CHECK(!required.empty() && required == orvek::devserver::trimmed(required));
            } catch (const HttpError& error) {
                FUZZ_CHECK(error.status() == 422);
            }
        }
        for (const auto& file : form.files("attachments")) {
            FUZZ_CHECK(orvek::devserver::isUtf8(file.name));
            const std::string content = fileContent(file.path);
            FUZZ_CHECK(content.size() == file.size);
            FUZZ_CHECK(servedBody.find(content) != std::string_view::npos);
        }
    } catch (const HttpError& error) {
        FUZZ_CHECK(error.status() == 400 || error.status() == 413 || error.status() == 415 ||
                   error.status() == 422);
    }
    // Whatever the outcome, the form leaves no file behind.
    FUZZ_CHECK(std::filesystem::is_empty(uploadFolder()));
}

MemoryServer& server() {
    static MemoryServer* instance = [] {
        auto* s = new MemoryServer;
        // httplib would answer 500 to an exception that escapes a handler.
        s->set_exception_handler(
            [](const httplib::Request&, httplib::Response&, std::exception_ptr) {
                FUZZ_CHECK(!"an exception other than HttpError left the form reading");
            });
        s->Post("/form", [](const httplib::Request& request, httplib::Response& response,
                            const httplib::ContentReader& reader) {
            readForm(request, reader);
            response.status = 204;
        });
        return s;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    if (split == std::string_view::npos) {
        return 0;
    }
    const std::string_view contentType = input.substr(0, split);
    servedBody = input.substr(split + 1);
    std::string request = "POST /form HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: ";
    request.append(contentType);
    request += "\r\nContent-Length: " + std::to_string(servedBody.size()) + "\r\n\r\n";
    request.append(servedBody);
    server().serve(request);
    return 0;
}
