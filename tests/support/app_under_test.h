#pragma once

#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <vector>

#include "devserver_process.h"
#include "file_picker.h"
#include "forwarding_preference_store.h"
#include "method_channel.h"
#include "platform/qt/file_preference_store.h"
#include "platform/task_scope.h"
#include "queued_messenger.h"
#include "recording_url_opener.h"
#include "shell/app_services.h"
#include "shell/client_shell.h"
#include "shell/nav_button.h"
#include "shell/side_nav.h"

namespace orvek::test {

// The preferences of a customer who has filled in the profile.
inline bool writeCustomerPreferences(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(R"({"phone":"+77011234567","first_name":"Алия","last_name":"Ахметова",)"
                      R"("company":"ТОО Ромашка"})") > 0;
}

// The build's settings with both origins on the development server.
inline Settings devServerSettings(const DevServerProcess& server) {
    Settings settings = buildSettings();
    settings.requestOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.requestPort());
    settings.websiteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.websitePort());
    return settings;
}

// The application as its library's entry point makes it: the services of
// AppServices, the shell on them, and the host's end of the window channel,
// which answers "showMainWindow" and counts those calls, and hides the shell
// on "hideMainWindow", answering once it is no longer exposed. End-to-end tests
// drive it as the customer does, on the product's own wiring.
class AppUnderTest {
public:
    // preferencesFile: where the customer's preferences are kept; files: the
    // host's file picker, none when null; program: where the application is
    // installed (in the stand-in tree), empty for this test program.
    AppUnderTest(const Settings& settings, const QString& preferencesFile,
                 ClientShellTimings timings = {}, engine::FilePicker* files = nullptr,
                 QString program = {})
        : store_(preferencesFile) {
        auto [hostEnd, appEnd] =
            engine::QueuedMessenger::createPair([](engine::QueuedMessenger::Task task) {
                QTimer::singleShot(0, qApp, std::move(task));
            });
        hostEnd_ = std::move(hostEnd);
        appEnd_ = std::move(appEnd);
        host_ = std::make_unique<engine::MethodChannel>(*hostEnd_, "orvek_window");
        host_->setMethodCallHandler(
            [this](const engine::MethodCall& call, engine::MethodResultCallback result) {
                if (call.method == "hideMainWindow") {
                    hideShell(std::move(result));
                    return;
                }
                if (call.method == "showMainWindow") {
                    ++raised_;
                    shell_->show();
                }
                result(engine::MethodReply::success());
            });
        services_ = std::make_unique<AppServices>(
            settings, std::make_unique<ForwardingPreferenceStore>(store_), *appEnd_, &urls_, files,
            std::move(program));
        ClientShell::Services wiring = services_->shellServices(
            [](std::function<void()> callback) { QTimer::singleShot(0, std::move(callback)); });
        tasks_ = &wiring.tasks;
        shell_ = std::make_unique<ClientShell>(std::move(wiring), timings);
        shell_->resize(1100, 700);
        shell_->show();
    }
    // The shell goes first, then the services, as in the product.
    ~AppUnderTest() {
        shell_.reset();
        services_.reset();
    }
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    ClientShell& shell() { return *shell_; }
    // The work of the services and pages.
    TaskScope& tasks() { return *tasks_; }
    // Links handed to the host to open, in order.
    const std::vector<QUrl>& launchedUrls() const { return urls_.launched; }
    // How often the application asked the host to raise its window.
    int windowRaised() const { return raised_; }

    // Whether every task of the services and pages has ended in time.
    bool settled(int milliseconds = 15000) {
        return QTest::qWaitFor([this] { return tasks_->running() == 0; }, milliseconds);
    }

    bool waitForWork(int milliseconds = 15000) {
        return QTest::qWaitFor([this] { return shell_->screen() == ShellScreen::work; },
                               milliseconds);
    }

    // Opens page through its entry in the navigation, as the customer does;
    // the page once shown, else null.
    template <class Page>
    Page* open(ShellPage page) {
        auto* entry = shell_->findChild<NavButton*>(navEntryName(page));
        if (entry == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(entry, Qt::LeftButton);
        Page* shown = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                shown = shell_->findChild<Page*>();
                return shown != nullptr && shown->isVisible();
            },
            5000));
        return shown != nullptr && shown->isVisible() ? shown : nullptr;
    }

private:
    void hideShell(engine::MethodResultCallback result) {
        shell_->hide();
        auto* check = new QTimer(shell_.get());
        QObject::connect(check, &QTimer::timeout, check, [this, check, result] {
            if (shell_->windowHandle() == nullptr || !shell_->windowHandle()->isExposed()) {
                check->stop();
                check->deleteLater();
                result(engine::MethodReply::success());
            }
        });
        check->start(5);
    }

    FilePreferenceStore store_;
    std::unique_ptr<engine::QueuedMessenger> hostEnd_;
    std::unique_ptr<engine::QueuedMessenger> appEnd_;
    std::unique_ptr<engine::MethodChannel> host_;
    RecordingUrlLauncher urls_;
    int raised_ = 0;
    std::unique_ptr<AppServices> services_;
    TaskScope* tasks_ = nullptr;
    std::unique_ptr<ClientShell> shell_;
};

}  // namespace orvek::test
