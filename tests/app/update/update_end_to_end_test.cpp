#include <gtest/gtest.h>
#include <httplib.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "app_under_test.h"
#include "devserver_process.h"
#include "platform/app_version.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"
#include "update/in_app_update.h"
#include "update/ui/update_action_button.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// The application installed in the stand-in tree, against the development
// server that signs with this build's development key. The stand-in
// PowerShell verifies with the public key compiled into this build, and the
// stand-in update helper downloads the installer the server publishes and
// checks it against the manifest.
class UpdateEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        ASSERT_TRUE(server_.started());
    }
    void TearDown() override { stop(); }

    // Version 1.0.31, required and to be installed automatically, with
    // installerBytes of installer; extra members are added to the release.
    void publish(qint64 build, qint64 installerBytes,
                 nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json release{{"version", "1.0.31"},
                               {"build", build},
                               {"size_bytes", installerBytes},
                               {"automatic_update", true},
                               {"required", true}};
        release.update(extra);
        httplib::Client admin("127.0.0.1", server_.adminPort());
        const auto published = admin.Post("/admin/release", release.dump(), "application/json");
        ASSERT_TRUE(published && published->status == 200);
    }

    // Starts the application afresh; true once it shows the screen.
    bool start(ShellScreen screen) {
        Settings settings = buildSettings();
        settings.requestOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server_.requestPort());
        settings.websiteOrigin = websiteOrigin_;
        ClientShellTimings timings;
        timings.updateController = {100ms, 60s};
        stop();
        app_ = std::make_unique<test::AppUnderTest>(
            settings, prefs_, timings, nullptr,
            windows_.variables()[QStringLiteral("ProgramFiles")] +
                QStringLiteral("\\ORVEK Service\\ORVEK_Service.exe"));
        return QTest::qWaitFor([this, screen] { return app_->shell().screen() == screen; }, 30000);
    }

    // Presses the gate's button and follows the update until it stops:
    // every progress the gate was given.
    std::vector<UpdateProgress> install() {
        InAppUpdateController& controller = app_->shell().updateController();
        std::vector<UpdateProgress> seen;
        const QMetaObject::Connection recording =
            QObject::connect(&controller, &InAppUpdateController::progressChanged,
                             [&seen](const UpdateProgress& progress) { seen.push_back(progress); });
        auto* button = app_->shell().findChild<UpdateActionButton*>();
        EXPECT_TRUE(button != nullptr && button->isEnabled());
        if (button != nullptr) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && !seen.back().active(); }, 60000));
        QObject::disconnect(recording);
        return seen;
    }

    // Closes the application: whatever it started ends in time.
    void stop() {
        if (app_) {
            EXPECT_TRUE(app_->tasks().close(QDeadlineTimer(10000)));
            app_.reset();
        }
    }

    const UpdateProgress& progress() { return app_->shell().updateController().progress(); }
    // The gate's progress text.
    QString shownText() {
        auto* text = app_->shell().findChild<QLabel*>(QStringLiteral("updateProgressText"));
        return text != nullptr ? text->text() : QString();
    }

    QTemporaryDir dir_;
    // A customer who has not filled in the profile.
    const QString prefs_ = dir_.filePath(QStringLiteral("preferences.json"));
    test::StandInWindows windows_;
    test::TemporaryFolder folder_;
    test::DevServerProcess server_{folder_.path() / "data",
                                   folder_.path() / "server.log",
                                   {"--release-key", ORVEK_DEV_RELEASE_KEY}};
    const QString websiteOrigin_ = QStringLiteral("http://127.0.0.1:%1").arg(server_.websitePort());
    // Where the stand-in update helper fetches the manifest and installer.
    test::ScopedVariable website_{"ORVEK_DEV_WEBSITE_ORIGIN", websiteOrigin_.toUtf8()};
    std::unique_ptr<test::AppUnderTest> app_;
};

// The customer's own check finds nothing at first, then the release just
// published, and "Обновить" on the gate installs it: the controller drives
// the stand-in update helper through the launcher, which accepts the
// program installed in the tree.
TEST_F(UpdateEndToEndTest, ACheckFindsThePublishedReleaseAndTheGateInstallsIt) {
    ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper.json"),
                                        R"({"phase_ms": 200, "bytes_per_second": 1048576})"));
    ASSERT_TRUE(start(ShellScreen::work));
    const auto check = [this] {
        QTest::mouseClick(
            app_->shell().findChild<QAbstractButton*>(QStringLiteral("updateCheckButton")),
            Qt::LeftButton);
    };
    const auto snackText = [this] {
        auto* bar = app_->shell().findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar != nullptr ? bar->text() : QString();
    };
    check();
    const QString upToDate = QStringLiteral("Установлена актуальная версия %1 (%2).")
                                 .arg(QString::fromLatin1(kAppVersion))
                                 .arg(kAppBuild);
    EXPECT_TRUE(QTest::qWaitFor([&] { return snackText() == upToDate; }, 15000))
        << "nothing published yet: " << snackText().toStdString();

    publish(32, 2097152);
    check();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return app_->shell().screen() == ShellScreen::requiredUpdate; }, 15000))
        << snackText().toStdString();
    const QString gate =
        app_->shell().findChild<QLabel*>(QStringLiteral("requiredUpdateText"))->text();
    EXPECT_TRUE(gate.contains(QStringLiteral("Доступна версия 1.0.31 (32).")))
        << gate.toStdString();

    const std::vector<UpdateProgress> seen = install();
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
    EXPECT_EQ(progress(), UpdateProgress::of(UpdatePhase::completed));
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

TEST_F(UpdateEndToEndTest, ADownloadThatDoesNotFitTheManifestIsNotInstalled) {
    ASSERT_TRUE(
        windows_.setControlFile(QStringLiteral("update-helper.json"), R"({"phase_ms": 50})"));
    publish(32, 1048576, {{"sha256", std::string(64, 'C')}});
    ASSERT_TRUE(start(ShellScreen::requiredUpdate));
    install();
    EXPECT_EQ(progress(), UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch")));
    EXPECT_EQ(
        shownText(),
        QStringLiteral("Проверка подлинности обновления не пройдена. Установка не запущена."));
}

// The release the application found is withdrawn before "Обновить": the
// server offers an older build.
TEST_F(UpdateEndToEndTest, NoSuchReleaseOnTheServer) {
    ASSERT_TRUE(
        windows_.setControlFile(QStringLiteral("update-helper.json"), R"({"phase_ms": 50})"));
    publish(33, 1048576);
    ASSERT_TRUE(start(ShellScreen::requiredUpdate));
    publish(32, 1048576);
    install();
    EXPECT_EQ(progress(), UpdateProgress::of(UpdatePhase::failed, QStringLiteral("no_update")));
}

// The installer spoiled on its way to the update helper: the update fails
// with the download's message, the helper allows a new attempt, and
// "Повторить" on the gate installs it at last.
TEST_F(UpdateEndToEndTest, ADownloadSpoiledOnTheWayFailsAndTheNextOneInstalls) {
    ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper.json"),
                                        R"({"phase_ms": 50, "can_retry": true})"));
    publish(32, 1048576);
    ASSERT_TRUE(start(ShellScreen::requiredUpdate));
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
        install();
        EXPECT_EQ(progress(),
                  UpdateProgress::of(UpdatePhase::failed, QStringLiteral("download_failed"), true));
        EXPECT_EQ(shownText(),
                  QStringLiteral("Не удалось скачать обновление. Проверьте интернет и повторите."));
    }
    install();
    EXPECT_EQ(progress().phase, UpdatePhase::completed);
}

}  // namespace
}  // namespace orvek
