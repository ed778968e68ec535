#include <gtest/gtest.h>
#include <httplib.h>
#include <QTest>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "devserver_process.h"
#include "identity/local_identity.h"
#include "platform/curl/curl_http_client.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "update/in_app_update.h"
#include "update/update_check.h"
#include "update/update_control_transport.h"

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

// "Обновить" as the gate runs it: the controller drives the stand-in update
// helper through the launcher, whose worker downloads the installer the
// development server publishes and checks it against the manifest.
class UpdateInstallEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        ASSERT_TRUE(server_.started());
    }
    void TearDown() override {
        controller_.reset();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(10000)));
    }

    // Build 32, required and to be installed automatically, with
    // installerBytes of installer; extra members are added to the release.
    void publish(qint64 installerBytes, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json release{{"version", "1.0.31"},
                               {"build", 32},
                               {"size_bytes", installerBytes},
                               {"automatic_update", true},
                               {"required", true}};
        release.update(extra);
        httplib::Client admin("127.0.0.1", server_.adminPort());
        const auto published = admin.Post("/admin/release", release.dump(), "application/json");
        ASSERT_TRUE(published && published->status == 200);
    }

    // Every phase the controller reported until it stopped being active.
    std::vector<UpdateProgress> install(qint64 build) {
        controller_ = std::make_unique<InAppUpdateController>(
            std::make_unique<WindowsUpdateControlTransport>(
                launcher_, environment_, buildSettings().updateHelperSha256,
                windows_.variables()[QStringLiteral("ProgramFiles")] +
                    QStringLiteral("\\ORVEK Service\\ORVEK_Service.exe")),
            tasks_,
            UpdateControllerTimings{std::chrono::milliseconds(100), std::chrono::seconds(60)});
        std::vector<UpdateProgress> seen;
        QObject::connect(controller_.get(), &InAppUpdateController::progressChanged,
                         [&seen](const UpdateProgress& progress) { seen.push_back(progress); });
        runTask(controller_->start(build));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller_->progress().active(); }, 60000));
        return seen;
    }

    test::StandInWindows windows_;
    test::TemporaryFolder folder_;
    test::DevServerProcess server_{folder_.path() / "data",
                                   folder_.path() / "server.log",
                                   {"--release-key", ORVEK_DEV_RELEASE_KEY}};
    test::ScopedVariable website_{
        "ORVEK_DEV_WEBSITE_ORIGIN",
        QStringLiteral("http://127.0.0.1:%1").arg(server_.websitePort()).toUtf8()};
    TaskScope tasks_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    std::unique_ptr<InAppUpdateController> controller_;
};

TEST_F(UpdateInstallEndToEndTest, WalksThroughThePhasesToTheInstalledBuild) {
    ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper.json"),
                                        R"({"phase_ms": 200, "bytes_per_second": 1048576})"));
    publish(2097152);
    const std::vector<UpdateProgress> seen = install(32);
    std::vector<UpdatePhase> phases;
    bool partlyDownloaded = false;
    for (const UpdateProgress& progress : seen) {
        if (phases.empty() || phases.back() != progress.phase) {
            phases.push_back(progress.phase);
        }
        if (progress.phase == UpdatePhase::downloading && progress.downloadedBytes > 0 &&
            progress.downloadedBytes < 2097152) {
            partlyDownloaded = true;
            EXPECT_EQ(progress.totalBytes, 2097152);
        }
    }
    EXPECT_EQ(controller_->progress(), UpdateProgress::of(UpdatePhase::completed));
    // Polls may see a phase more than once, or miss a short one.
    const std::vector<UpdatePhase> order{UpdatePhase::starting,  UpdatePhase::queued,
                                         UpdatePhase::checking,  UpdatePhase::downloading,
                                         UpdatePhase::verifying, UpdatePhase::installing,
                                         UpdatePhase::completed};
    auto next = order.begin();
    for (UpdatePhase phase : phases) {
        next = std::find(next, order.end(), phase);
        EXPECT_NE(next, order.end()) << "out of order: " << static_cast<int>(phase);
    }
    EXPECT_TRUE(std::find(phases.begin(), phases.end(), UpdatePhase::downloading) != phases.end());
    EXPECT_TRUE(partlyDownloaded) << "real byte counts while downloading";
}

TEST_F(UpdateInstallEndToEndTest, ADownloadThatDoesNotFitTheManifestIsNotInstalled) {
    ASSERT_TRUE(
        windows_.setControlFile(QStringLiteral("update-helper.json"), R"({"phase_ms": 50})"));
    publish(1048576, {{"sha256", std::string(64, 'C')}});
    install(32);
    EXPECT_EQ(controller_->progress(),
              UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch")));
    EXPECT_EQ(
        controller_->progress().text(),
        QStringLiteral("Проверка подлинности обновления не пройдена. Установка не запущена."));
}

TEST_F(UpdateInstallEndToEndTest, NoSuchReleaseOnTheServer) {
    ASSERT_TRUE(
        windows_.setControlFile(QStringLiteral("update-helper.json"), R"({"phase_ms": 50})"));
    publish(1048576);
    install(33);
    EXPECT_EQ(controller_->progress(),
              UpdateProgress::of(UpdatePhase::failed, QStringLiteral("no_update")));
}

// The installer spoiled on its way to the update helper: the update fails
// with the download's message, and the next "Обновить" installs it.
TEST_F(UpdateInstallEndToEndTest, ADownloadSpoiledOnTheWayFailsAndTheNextOneInstalls) {
    ASSERT_TRUE(
        windows_.setControlFile(QStringLiteral("update-helper.json"), R"({"phase_ms": 50})"));
    publish(1048576);
    httplib::Client admin("127.0.0.1", server_.adminPort());
    const nlohmann::json faults[] = {
        {{"fault", "close_after_headers"}},
        {{"fault", "close_mid_body"}},
        {{"fault", "status"}, {"status", 503}},
    };
    for (nlohmann::json plan : faults) {
        SCOPED_TRACE(plan.dump());
        plan["path"] = "/downloads/ORVEK_Service_Setup.exe";
        const auto planned = admin.Post("/admin/fail", plan.dump(), "application/json");
        ASSERT_TRUE(planned && planned->status == 200);
        install(32);
        EXPECT_EQ(controller_->progress(),
                  UpdateProgress::of(UpdatePhase::failed, QStringLiteral("download_failed")));
        EXPECT_EQ(controller_->progress().text(),
                  QStringLiteral("Не удалось скачать обновление. Проверьте интернет и повторите."));
    }
    install(32);
    EXPECT_EQ(controller_->progress(), UpdateProgress::of(UpdatePhase::completed));
}

}  // namespace
}  // namespace orvek
