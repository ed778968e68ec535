#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devserver_process.h"

namespace orvek::test {

// A client identity as the Windows client keeps it.
struct TestDevice {
    std::string deviceId;
    std::string token;  // 43 characters, as the client makes them
    std::string phone;
    std::string computerName = "OFFICE-PC";
    std::string windowsUser = "ORVEK\\ivan";
    int windowsSessionId = 2;
};

TestDevice makeDevice(int number);

// A fresh server on a temporary data folder for every test.
class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Stops the server (expecting a clean exit) and starts it again on the same folder.
    void restart();

    std::unique_ptr<httplib::Client> requestServer() const;
    std::unique_ptr<httplib::Client> website() const;
    std::unique_ptr<httplib::Client> admin() const;

    // The registration body the client sends, with members replaced or added by overrides.
    static nlohmann::ordered_json registrationBody(const TestDevice& device,
                                                   const nlohmann::json& overrides = {});
    httplib::Result registerDevice(const TestDevice& device,
                                   const nlohmann::json& overrides = {}) const;
    // Registers and expects the server to accept it.
    void registerOk(const TestDevice& device) const;

    // An empty token sends no "X-Client-Token" header.
    httplib::Result getWithToken(const std::string& path, const httplib::Params& query,
                                 const std::string& token) const;
    httplib::Result postFormWithToken(const std::string& path,
                                      const httplib::MultipartFormDataItems& form,
                                      const std::string& token) const;
    // An admin call that must succeed; its JSON reply.
    nlohmann::json adminPost(const std::string& path, const nlohmann::json& body) const;
    nlohmann::json adminState() const;

    std::filesystem::path dataFolder() const { return folder_.path() / "data"; }
    std::string serverLog() const;

    // Server options every test of the fixture gets; a test may set more before SetUp.
    std::vector<std::string> extraArguments_{"--max-body", "65536"};
    TemporaryFolder folder_;
    std::unique_ptr<DevServerProcess> server_;
};

// The service request form the client sends, with the given attachments.
httplib::MultipartFormDataItems serviceRequestForm(
    const std::string& phone, const std::vector<std::pair<std::string, std::string>>& files = {});

// The remote-help request form the client sends for the device.
httplib::MultipartFormDataItems supportRequestForm(const TestDevice& device,
                                                   const std::string& rustDeskId = "123456789");

}  // namespace orvek::test
