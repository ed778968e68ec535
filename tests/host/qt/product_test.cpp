// The real product on Linux: the host with the real application library, in
// a stand-in Windows tree, against the development server or a server that
// never answers. Everything runs under the sanitizers of the test build, so
// a quit that frees what running work still touches fails here. The program
// reads its settings once per process, so CTest runs each test in its own.

#include <gtest/gtest.h>
#include <httplib.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "devserver_process.h"
#include "host_window.h"
#include "loopback_server.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"

namespace orvek::host {
namespace {

constexpr int kWaitMs = 20000;

// What starts the client's background work, and what it then waits for.
enum class Pending { registration, identity };

class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_TRUE(windows_.valid());
        // A ready profile: the identity step is followed by a registration.
        const QString prefs = windows_.variables()["APPDATA"] + "/ORVEK Service/preferences.json";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(prefs).path()));
        QFile file(prefs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова",)"
                   R"("company":"ТОО Алтын"})");
    }

    // The client sends its requests to this origin.
    void useRequestOrigin(const QString& origin) {
        origin_ =
            std::make_unique<test::ScopedVariable>("ORVEK_DEV_REQUEST_ORIGIN", origin.toUtf8());
    }

    // A server that takes the registration and never answers it.
    void holdRegistrations() {
        silent_.on("POST", "/api/app/register", silent_.hold());
        ASSERT_TRUE(silent_.start());
        useRequestOrigin(silent_.origin());
    }

    // Makes the given work wait, and returns once the client waits for it.
    void startWaitingFor(Pending pending, const std::function<void()>& start) {
        if (pending == Pending::identity) {
            windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 60000}});
            useRequestOrigin(test::LoopbackServer::refusingOrigin());
        } else {
            holdRegistrations();
        }
        start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return pending == Pending::identity ? !windows_.calls().empty()
                                                    : !silent_.requests().empty();
            },
            kWaitMs));
    }

    // No stand-in that the client started still runs.
    void expectNoStandInLeft() const {
        for (const auto& call : windows_.calls()) {
            EXPECT_FALSE(test::StandInWindows::processExists(call["pid"].get<qint64>()))
                << call.dump();
        }
    }

    QTemporaryDir temp_;
    test::StandInWindows windows_;
    test::LoopbackServer silent_;
    std::unique_ptr<test::ScopedVariable> origin_;
};

// The host window in this process, as the program makes it.
class InProcessProductTest : public ProductTest {
protected:
    void open() {
        auto project = engine::EngineProject::fromDataFolder("data");
        project.applicationLibraryPath = ORVEK_APP_PATH;
        window_ = std::make_unique<HostWindow>(project);
        ASSERT_TRUE(window_->open("ORVEK Service", QPoint(10, 10), QSize(1280, 720)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isVisible(); }, kWaitMs));
    }

    // The tray menu's entry, once the tray is there.
    static QAction* trayEntry(const QString& text) {
        QAction* found = nullptr;
        QTest::qWaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* menu = qobject_cast<QMenu*>(widget)) {
                        for (QAction* action : menu->actions()) {
                            if (action->text() == text) {
                                found = action;
                            }
                        }
                    }
                }
                return found != nullptr;
            },
            kWaitMs);
        return found;
    }

    bool shows(const char* objectName) const {
        auto* widget = window_->findChild<QWidget*>(QString::fromLatin1(objectName));
        return widget != nullptr && widget->isVisible();
    }

    QString shownPageTitle() const {
        for (QLabel* title : window_->findChildren<QLabel*>(QStringLiteral("pageTitle"))) {
            if (title->isVisible()) {
                return title->text();
            }
        }
        return {};
    }

    // "Закрыть", then the window goes as it does when the program ends.
    void quitFromTheTray() {
        if (HasFatalFailure()) {
            return;
        }
        QAction* quit = trayEntry(QStringLiteral("Закрыть"));
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        EXPECT_FALSE(window_->isVisible());
        QElapsedTimer elapsed;
        elapsed.start();
        window_.reset();
        EXPECT_LT(elapsed.elapsed(), 2000);
        expectNoStandInLeft();
    }

    std::unique_ptr<HostWindow> window_;
};

TEST_F(InProcessProductTest, RegistersAtTheDevelopmentServerFollowsTheTrayAndQuits) {
    const std::filesystem::path data = temp_.filePath("devserver").toStdString();
    test::DevServerProcess server(data, temp_.filePath("devserver.log").toStdString());
    ASSERT_TRUE(server.started());
    useRequestOrigin(QStringLiteral("http://127.0.0.1:%1").arg(server.requestPort()));

    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("workLayout"); }, kWaitMs));
    EXPECT_EQ(shownPageTitle(), QStringLiteral("Профиль клиента"));

    httplib::Client admin("127.0.0.1", server.adminPort());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto state = admin.Get("/admin/state");
            return state && state->status == 200 &&
                   state->body.find("ТОО Алтын") != std::string::npos;
        },
        kWaitMs))
        << "the registration reaches the server";

    QAction* request = trayEntry(QStringLiteral("Отправить заявку"));
    ASSERT_NE(request, nullptr);
    request->trigger();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownPageTitle() == QStringLiteral("Сервисная заявка"); }, kWaitMs));

    quitFromTheTray();
    EXPECT_TRUE(server.running());
}

// The startup check finds a release the development server signed: the gate
// takes the window and the identity is left alone for this run.
TEST_F(InProcessProductTest, AReleasePublishedBeforeTheStartBringsTheGate) {
    const std::filesystem::path data = temp_.filePath("devserver").toStdString();
    test::DevServerProcess server(data, temp_.filePath("devserver.log").toStdString(),
                                  {"--release-key", ORVEK_DEV_RELEASE_KEY});
    ASSERT_TRUE(server.started());
    httplib::Client admin("127.0.0.1", server.adminPort());
    const nlohmann::json release{{"version", "1.0.31"},      {"build", 32},
                                 {"size_bytes", 1048576},    {"sha256", std::string(64, 'c')},
                                 {"automatic_update", true}, {"required", false}};
    const auto published = admin.Post("/admin/release", release.dump(), "application/json");
    ASSERT_TRUE(published && published->status == 200);
    useRequestOrigin(QStringLiteral("http://127.0.0.1:%1").arg(server.requestPort()));
    const test::ScopedVariable website(
        "ORVEK_DEV_WEBSITE_ORIGIN",
        QStringLiteral("http://127.0.0.1:%1").arg(server.websitePort()).toUtf8());

    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("requiredUpdateView"); }, kWaitMs));
    auto* text = window_->findChild<QLabel*>(QStringLiteral("requiredUpdateText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(
        QStringLiteral("Установлена версия 1.0.28 (29). Доступна версия 1.0.31 (32).")));
    for (const auto& call : windows_.calls()) {
        EXPECT_NE(call["arguments"].size(), 5u) << "no session query: " << call.dump();
    }
    quitFromTheTray();
}

TEST_F(InProcessProductTest, QuitsFromTheTrayWhileARegistrationWaits) {
    startWaitingFor(Pending::registration, [this] { open(); });
    quitFromTheTray();
}

TEST_F(InProcessProductTest, QuitsFromTheTrayWhileTheIdentityWaits) {
    startWaitingFor(Pending::identity, [this] { open(); });
    quitFromTheTray();
}

// The program as a process: SIGTERM is how another process asks it to quit.
class ProductProcessTest : public ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        const QString install = temp_.filePath("install");
        ASSERT_TRUE(QDir().mkpath(install + "/data"));
        ASSERT_TRUE(QFile::copy(ORVEK_HOST_PATH, install + "/ORVEK_Service"));
        ASSERT_TRUE(QFile::copy(ORVEK_APP_PATH, install + "/data/app.so"));
        ASSERT_TRUE(QDir().mkpath(temp_.filePath("runtime")));
        QFile::setPermissions(temp_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void start() {
        // The stand-in tree's variables are this process's while the test runs.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", temp_.filePath("runtime"));
        host_.setProcessEnvironment(environment);
        host_.setProcessChannelMode(QProcess::ForwardedChannels);
        host_.start(temp_.filePath("install/ORVEK_Service"), {});
        ASSERT_TRUE(host_.waitForStarted(kWaitMs));
    }

    // SIGTERM once the work waits: a quick, clean exit with nothing left.
    void quitWhileWaitingFor(Pending pending) {
        startWaitingFor(pending, [this] { start(); });
        if (HasFatalFailure()) {
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        host_.terminate();
        ASSERT_TRUE(host_.waitForFinished(kWaitMs));
        EXPECT_LT(elapsed.elapsed(), 2000);
        EXPECT_EQ(host_.exitStatus(), QProcess::NormalExit) << "no sanitizer report";
        EXPECT_EQ(host_.exitCode(), 0);
        expectNoStandInLeft();
    }

    QProcess host_;
};

TEST_F(ProductProcessTest, QuitsOnSigtermWhileARegistrationWaits) {
    quitWhileWaitingFor(Pending::registration);
}

TEST_F(ProductProcessTest, QuitsOnSigtermWhileTheIdentityWaits) {
    quitWhileWaitingFor(Pending::identity);
}

}  // namespace
}  // namespace orvek::host
