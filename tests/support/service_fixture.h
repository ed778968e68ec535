#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "backend/service_backend.h"
#include "identity/local_identity.h"
#include "loopback_server.h"
#include "platform/curl/curl_http_client.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "stand_in_windows.h"

namespace orvek::test {

// The client's real service layer: the protected identity in a stand-in
// Windows tree, the curl HTTP client, and a loopback server as both origins.
// Add the server's handlers, then call startServer().
class ServiceFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(windows_.valid()); }
    // Work still running ends before the services go.
    void TearDown() override { EXPECT_TRUE(tasks_.close(QDeadlineTimer(10000))); }

    // Starts the server and the backend on it, with these time limits.
    void startServer(ServiceEndpoints endpoints = {}) {
        ASSERT_TRUE(server_.start());
        Settings settings;
        settings.requestOrigin = server_.origin();
        settings.websiteOrigin = server_.origin() + "/";
        backend_ =
            std::make_unique<ServiceBackend>(http_, identity_, settings, std::move(endpoints));
    }

    ServiceBackend& backend() { return *backend_; }

    TaskScope tasks_;
    StandInWindows windows_;
    LoopbackServer server_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    FilePreferenceStore preferences_{FilePreferenceStore::userFilePath(environment_)};
    LocalIdentity identity_{{launcher_, environment_, preferences_, tasks_}};
    CurlHttpClient http_;
    std::unique_ptr<ServiceBackend> backend_;
};

}  // namespace orvek::test
