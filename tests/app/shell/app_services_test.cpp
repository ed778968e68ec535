#include "shell/app_services.h"

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include "file_picker.h"
#include "identity/local_identity.h"
#include "loopback_server.h"
#include "platform/file_chooser.h"
#include "platform/qt/file_preference_store.h"
#include "platform/task_scope.h"
#include "queued_messenger.h"
#include "requests/ui/service_request_screen.h"
#include "shell/client_shell.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

QCoro::Task<void> loadIdentity(LocalIdentity& identity) {
    co_await identity.localClientIdentity();
}

QCoro::Task<void> pickFiles(FileChooser& files) {
    co_await files.chooseFiles(QStringLiteral("Файлы"));
}

// The host's picker as the customer leaves it: open until it is closed.
class OpenPicker final : public engine::FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(QString) override {
        ++opened;
        closed_.start();
        co_await closed_.future();
        co_return QStringList();
    }
    void close() override { closed_.finish(); }
    int opened = 0;

private:
    QPromise<void> closed_;
};

// Quitting while work is in flight: the application goes as it does in the
// product (the shell, then the services), without waiting for anything
// first. The sanitizers watch every object the aborted work touches.
class AppServicesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        // A profile, so that the identity is followed by a registration.
        const QString prefs = userPrefs(windows_);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(prefs).path()));
        QFile file(prefs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"company": "ТОО Алтын"})");
        file.close();
        server_.on("POST", "/api/app/register", server_.hold());
        ASSERT_TRUE(server_.start());
    }

    // The preference file's native path in the stand-in tree.
    static QString userPrefs(const test::StandInWindows& windows) {
        return windows.variables()["APPDATA"] + "/ORVEK Service/preferences.json";
    }

    void start(engine::FilePicker* picker = nullptr) {
        Settings settings;
        settings.requestOrigin = server_.origin();
        services_ = std::make_unique<AppServices>(
            settings, std::make_unique<FilePreferenceStore>(userPrefs(windows_)), *ends_.second,
            nullptr, picker);
        ClientShell::Services wiring = services_->shellServices(
            [](std::function<void()> callback) { QTimer::singleShot(0, std::move(callback)); });
        identity_ = &wiring.identity;
        tasks_ = &wiring.tasks;
        files_ = &wiring.requestFacilities.files;
        shell_ = std::make_unique<ClientShell>(std::move(wiring));
    }

    // Quits and checks that it was quick and left no stand-in running.
    void quit(qint64 withinMs = 2000) {
        QElapsedTimer elapsed;
        elapsed.start();
        shell_.reset();
        services_.reset();
        EXPECT_LT(elapsed.elapsed(), withinMs);
        for (const auto& call : windows_.calls()) {
            EXPECT_FALSE(test::StandInWindows::processExists(call["pid"].get<qint64>()))
                << call.dump();
        }
    }

    bool registrationSent() const { return !server_.requests().empty(); }
    bool sessionQueriesStarted(std::size_t count) const {
        std::size_t queries = 0;
        for (const auto& call : windows_.calls()) {
            queries += call["arguments"].size() == 5;  // the session query has no wrapper
        }
        return queries >= count;
    }

    test::StandInWindows windows_;
    test::LoopbackServer server_;
    std::pair<std::unique_ptr<engine::QueuedMessenger>, std::unique_ptr<engine::QueuedMessenger>>
        ends_ = engine::QueuedMessenger::createPair(
            [](std::function<void()> task) { QTimer::singleShot(0, std::move(task)); });
    std::unique_ptr<AppServices> services_;
    LocalIdentity* identity_ = nullptr;
    TaskScope* tasks_ = nullptr;
    FileChooser* files_ = nullptr;
    std::unique_ptr<ClientShell> shell_;
};

TEST_F(AppServicesTest, QuitWhileARegistrationWaitsForAServerThatNeverAnswers) {
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return registrationSent(); }, 10000));
    quit();
}

TEST_F(AppServicesTest, QuitWhileTheIdentityWaitsForAPowerShellThatSleeps) {
    windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 60000}});
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return sessionQueriesStarted(1); }, 10000));
    quit();
}

TEST_F(AppServicesTest, QuitWhileBothWait) {
    start();
    ASSERT_TRUE(QTest::qWaitFor([this] { return registrationSent(); }, 10000));
    // A second load of the identity, as "Повторить" starts one, now sleeps.
    windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 60000}});
    identity_->retrySecureIdentity();
    tasks_->start(loadIdentity(*identity_));
    ASSERT_TRUE(QTest::qWaitFor([this] { return sessionQueriesStarted(2); }, 10000));
    quit();
}

// The quit closes an open file picker rather than waiting out its limit
// for the task that waits for it, which would leave the services behind.
TEST_F(AppServicesTest, QuitWhileTheFilePickerIsOpen) {
    OpenPicker picker;
    start(&picker);
    tasks_->start(pickFiles(*files_));
    ASSERT_EQ(picker.opened, 1);
    quit(/*withinMs=*/500);
}

}  // namespace
}  // namespace orvek
