#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "curl_http_client.h"
#include "devserver_process.h"
#include "file_preference_store.h"
#include "local_identity.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "run_task.h"
#include "stand_in_windows.h"
#include "task_scope.h"
#include "update_check.h"

namespace orvek {
namespace {

using test::runTask;
using Kind = UpdateCheckOutcome::Kind;

// The check wired as in the application, against the development server that
// signs with this build's development key, and the stand-in PowerShell that
// verifies with the public key compiled into this build.
TEST(UpdateEndToEndTest, ReleasePublishedOnTheDevelopmentServerIsRequired) {
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server(folder.path() / "data", folder.path() / "server.log",
                                  {"--release-key", ORVEK_DEV_RELEASE_KEY});
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());

    TaskScope tasks;
    QtProcessLauncher launcher;
    QtEnvironment environment;
    FilePreferenceStore preferences(FilePreferenceStore::userFilePath(environment));
    LocalIdentity identity({launcher, environment, preferences, tasks});
    CurlHttpClient http;
    Settings settings = buildSettings();
    settings.websiteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.websitePort());
    ServiceBackend backend(http, identity, settings);
    PowerShellRunner powerShell(launcher, environment);
    UpdateCheck check(backend, powerShell, settings.releasePublicKeyXml);

    EXPECT_EQ(runTask(check.check()).kind, Kind::upToDate) << "nothing published yet";

    httplib::Client admin("127.0.0.1", server.adminPort());
    const nlohmann::json release{{"version", "1.0.31"},      {"build", 32},
                                 {"size_bytes", 1048576},    {"sha256", std::string(64, 'c')},
                                 {"automatic_update", true}, {"required", true}};
    const auto published = admin.Post("/admin/release", release.dump(), "application/json");
    ASSERT_TRUE(published && published->status == 200);

    const UpdateCheckOutcome outcome = runTask(check.check());
    EXPECT_EQ(outcome.kind, Kind::requiredUpdate) << outcome.manualText().toStdString();
    EXPECT_EQ(outcome.requiredUpdate, (RequiredWindowsUpdate{QStringLiteral("1.0.31"), 32}));
    EXPECT_TRUE(tasks.close(QDeadlineTimer(10000)));
}

}  // namespace
}  // namespace orvek
