#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app_under_test.h"
#include "controls/status_box.h"
#include "devserver_process.h"
#include "platform/qt/file_preference_store.h"
#include "requests/ui/history_screen.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

// The application registers this computer with the development server when
// it starts with a filled-in profile, and once the company revokes it, the
// customer is told so on the next page that needs the registration.
TEST(RegistrationEndToEndTest, DevelopmentServerAcceptsThenRevokes) {
    QTemporaryDir dir;
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server{folder.path() / "data", folder.path() / "server.log"};
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    // A call to the admin interface: POST with a body, GET without. The
    // reply's JSON, null when the call failed.
    const auto admin = [&server](const std::string& path,
                                 const nlohmann::json& body = nlohmann::json()) {
        httplib::Client client("127.0.0.1", server.adminPort());
        const httplib::Result result =
            body.is_null() ? client.Get(path) : client.Post(path, body.dump(), "application/json");
        return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    };
    const nlohmann::json pending =
        admin("/admin/push", {{"title", "Скидки"}, {"body", "до конца недели"}});
    ASSERT_TRUE(pending.contains("id")) << pending.dump();

    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(test::writeCustomerPreferences(prefs));
    const Settings settings = test::devServerSettings(server);
    test::AppUnderTest app(settings, prefs);
    ASSERT_TRUE(app.waitForWork());

    // The registration's reply sets where the push messages start.
    const auto lastId = [&prefs] {
        return FilePreferenceStore(prefs).getInt(QStringLiteral("last_push_message_id_windows"));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastId() == pending["id"].get<qint64>(); }, 30000))
        << "messages sent before the first registration are skipped";

    // The device identifier the client keeps for this session.
    QFile document(windows.variables()[QStringLiteral("LOCALAPPDATA")] +
                   QStringLiteral("/ORVEK Service/Sessions/1/client-identity-v1.json"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    const nlohmann::json identity = nlohmann::json::parse(document.readAll().toStdString());
    const std::string deviceId = identity.at("device_id");

    const nlohmann::json clients = admin("/admin/state")["clients"];
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]["device_id"], deviceId);
    const nlohmann::json& details = clients[0]["details"];
    EXPECT_EQ(details["name"], "Алия Ахметова");
    EXPECT_EQ(details["rustdesk_id"], "123456789");
    EXPECT_EQ(details["windows_user"],
              (windows.variables()["USERDOMAIN"] + "\\customer").toStdString());
    EXPECT_EQ(details["windows_session_id"], 1);
    EXPECT_EQ(details["user_agent"], "ORVEK Windows Client 1.0.28 (29)");

    admin("/admin/revoke", {{"device_id", deviceId}});
    auto* history = app.open<HistoryScreen>(ShellPage::history);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(app.settled());
    EXPECT_EQ(history->findChild<StatusBox*>(QStringLiteral("historyStatus"))->message(),
              QStringLiteral("Регистрация ORVEK Service на этом компьютере отозвана. Обратитесь в "
                             "ORVEK для восстановления доступа."));
}

}  // namespace
}  // namespace orvek
