#include <gtest/gtest.h>
#include <httplib.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "app_client_registration.h"
#include "curl_http_client.h"
#include "devserver_process.h"
#include "file_preference_store.h"
#include "history_screen.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "run_task.h"
#include "stand_in_windows.h"
#include "status_box.h"
#include "task_scope.h"

namespace orvek {
namespace {

// The history page, wired as in the application, shows what the development
// server keeps for the customer's phone.
TEST(HistoryEndToEndTest, ThePageShowsTheDevelopmentServersRequests) {
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server{folder.path() / "data", folder.path() / "server.log"};
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    const auto admin = [&server](const std::string& path, const nlohmann::json& body) {
        httplib::Client client("127.0.0.1", server.adminPort());
        const httplib::Result result = client.Post(path, body.dump(), "application/json");
        return result && result->status == 200;
    };

    TaskScope tasks;
    QtProcessLauncher launcher;
    QtEnvironment environment;
    FilePreferenceStore preferences(FilePreferenceStore::userFilePath(environment));
    LocalIdentity identity({launcher, environment, preferences, tasks});
    CurlHttpClient http;
    Settings settings;
    settings.requestOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.requestPort());
    ServiceBackend backend(http, identity, settings);
    AppClientRegistration registration({backend, identity, preferences, environment,
                                        []() -> QCoro::Task<QString> { co_return QString(); }});
    const ClientProfile profile{"+77011234567", "Алия", "Ахметова", "ТОО Ромашка"};

    {
        HistoryScreen screen(profile, {backend, registration, tasks});
        screen.show();
        auto* status = screen.findChild<StatusBox*>(QStringLiteral("historyStatus"));
        const auto settled = [&] {
            return QTest::qWaitFor([&] { return tasks.running() == 0; }, 15000);
        };
        ASSERT_TRUE(settled());
        EXPECT_FALSE(status->isVisible()) << status->message().toStdString();
        EXPECT_TRUE(screen.findChildren<QWidget*>(QStringLiteral("historyCard")).isEmpty());

        // A request sent as this client, as the request form sends it.
        ServiceCall call;
        const auto field = [](const char* name, const QString& value) {
            return MultipartPart{QString::fromLatin1(name), value.toUtf8(), std::nullopt, {}};
        };
        call.parts = {field("phone", profile.phone), field("address", QStringLiteral("ул. Абая 1")),
                      field("problem", QStringLiteral("Не включается ноутбук")),
                      field("source", QStringLiteral("windows_client"))};
        const nlohmann::json sent = test::runTask(backend.callJson(
            backend.endpoints().serviceRequest, std::move(call),
            {[](const HttpResponse& r) {
                 return std::make_exception_ptr(std::runtime_error(r.body.toStdString()));
             },
             [] { return std::make_exception_ptr(std::runtime_error("timed out")); },
             [] { return std::make_exception_ptr(std::runtime_error("unreachable")); }}));
        ASSERT_TRUE(admin("/admin/request-status",
                          {{"request_id", sent["request_id"]}, {"status", "В работе"}}));

        auto* refresh = screen.findChild<QToolButton*>(QStringLiteral("historyRefresh"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        ASSERT_TRUE(settled());
        // Cards are added a batch per event-loop turn.
        QList<QWidget*> cards;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                cards = screen.findChildren<QWidget*>(QStringLiteral("historyCard"));
                return !cards.isEmpty();
            },
            5000));
        ASSERT_EQ(cards.size(), 1);
        const auto text = [&](const char* name) {
            return cards[0]->findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        EXPECT_EQ(text("historyCardNumber"),
                  QStringLiteral("№") + QString::fromStdString(sent["request_id"].dump()));
        EXPECT_TRUE(text("historyCardMeta").endsWith(QStringLiteral(" · windows_client")));
        EXPECT_EQ(text("historyCardProblem"), QStringLiteral("Не включается ноутбук"));
        EXPECT_EQ(text("historyCardAddress"), QStringLiteral("ул. Абая 1"));
        EXPECT_EQ(text("historyCardStatus"), QStringLiteral("В работе"));

        ASSERT_TRUE(admin("/admin/fail",
                          {{"path", "/api/requests/history"}, {"status", 503}, {"count", 1}}));
        QTest::mouseClick(refresh, Qt::LeftButton);
        ASSERT_TRUE(settled());
        EXPECT_EQ(status->message(), QStringLiteral("История пока недоступна."));
        EXPECT_EQ(screen.findChildren<QWidget*>(QStringLiteral("historyCard")).size(), 1);
    }
    EXPECT_TRUE(tasks.close(QDeadlineTimer(10000)));
}

}  // namespace
}  // namespace orvek
