#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_under_test.h"
#include "controls/status_box.h"
#include "devserver_process.h"
#include "remote/ui/remote_support_screen.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

// The application gets a connection number from the development server: the
// stand-in repair, the server's RustDesk ports, its confirmation of the ID
// that a registration carried, and its check that the request comes from the
// registered computer. The stand-in repair script lies in the
// test program's folder, which stands in for the client's.
TEST(RemoteEndToEndTest, APressGivesAConnectionNumber) {
    QTemporaryDir dir;
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server{
        folder.path() / "data",
        folder.path() / "server.log",
        {"--rustdesk-id-port", "0", "--rustdesk-relay-port", "0", "--confirm-rustdesk-after", "1"}};
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    std::ifstream portFile(folder.path() / "ports.json");
    const nlohmann::json ports = nlohmann::json::parse(portFile);
    ASSERT_TRUE(windows.setControlFile("rustdesk-repair.json", R"({"host": "127.0.0.1"})"));
    httplib::Client admin("127.0.0.1", server.adminPort());
    const auto serverState = [&admin] {
        const auto state = admin.Get("/admin/state");
        return state ? nlohmann::json::parse(state->body) : nlohmann::json::object();
    };

    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(test::writeCustomerPreferences(prefs));
    Settings settings = test::devServerSettings(server);
    settings.rustDeskHost = QStringLiteral("127.0.0.1");
    settings.rustDeskIdPort = static_cast<quint16>(ports.at("rustdesk_id").get<int>());
    settings.rustDeskRelayPort = static_cast<quint16>(ports.at("rustdesk_relay").get<int>());

    test::AppUnderTest app(settings, prefs);
    ASSERT_TRUE(app.waitForWork());
    // As at every start with a profile: the computer registers first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return serverState().value("clients", nlohmann::json::array()).size() == 1; },
        20000));

    auto* screen = app.open<RemoteSupportScreen>(ShellPage::remoteSupport);
    ASSERT_NE(screen, nullptr);
    auto* status = screen->findChild<StatusBox*>(QStringLiteral("remoteStatus"));
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("remoteRequest")), Qt::LeftButton);
    const QString sent = QStringLiteral(
        "Запрос отправлен. Оставьте окно удалённой помощи открытым. Номер подключения: 1.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->message() == sent; }, 60000))
        << status->message().toStdString();
    EXPECT_TRUE(status->isSuccess());

    const nlohmann::json queue = serverState()["support_requests"];
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["rustdesk_id"], "123456789");
    EXPECT_EQ(queue[0]["phone"], "+77011234567");
}

}  // namespace
}  // namespace orvek
