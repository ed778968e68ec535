#include <gtest/gtest.h>
#include <httplib.h>

#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_client_registration.h"
#include "curl_http_client.h"
#include "devserver_process.h"
#include "file_preference_store.h"
#include "program_folder_environment.h"
#include "qt_process_launcher.h"
#include "qt_tcp_probe.h"
#include "remote_support_screen.h"
#include "stand_in_windows.h"
#include "status_box.h"
#include "task_scope.h"
#include "windows_path.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// The page, wired as in the application, gets a connection number from the
// development server: the stand-in repair, the server's RustDesk ports, its
// confirmation of the ID that the registration carried, and its check that
// the request comes from the registered computer.
TEST(RemoteEndToEndTest, APressGivesAConnectionNumber) {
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

    TaskScope tasks;
    QtProcessLauncher launcher;
    test::ProgramFolderEnvironment environment{
        toNativePath(windows.variables()["ProgramFiles"] + "\\ORVEK Service")};
    FilePreferenceStore preferences(FilePreferenceStore::userFilePath(environment));
    LocalIdentity identity({launcher, environment, preferences, tasks});
    CurlHttpClient http;
    Settings settings;
    settings.requestOrigin = QStringLiteral("http://127.0.0.1:%1").arg(server.requestPort());
    ServiceBackend backend(http, identity, settings);
    RustDeskAgent agent(launcher, environment, QStringLiteral("127.0.0.1"));
    AppClientRegistration registration({backend, identity, preferences, environment,
                                        [&agent] { return agent.registeredRustDeskId(); }});
    RustDeskRepair repair({launcher, environment, agent, tasks}, QStringLiteral("127.0.0.1"));
    QtTcpProbe probe;
    RemoteSupport support(
        {agent, repair, backend, registration, identity, environment, probe},
        {QStringLiteral("127.0.0.1"), static_cast<quint16>(ports.at("rustdesk_id").get<int>()),
         static_cast<quint16>(ports.at("rustdesk_relay").get<int>())});
    const ClientProfile profile{"+77011234567", "Алия", "Ахметова", "ТОО Ромашка"};

    // As at start-up: a registration that carries the agent's ID.
    tasks.start(registration.registerAppClient(profile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks.running() == 0; }, 20000));
    {
        RemoteSupportScreen screen(profile, {support, tasks});
        screen.show();
        auto* status = screen.findChild<StatusBox*>(QStringLiteral("remoteStatus"));
        QTest::mouseClick(screen.findChild<QWidget*>(QStringLiteral("remoteRequest")),
                          Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tasks.running() == 0; }, 60000));
        EXPECT_EQ(status->message(),
                  "Запрос отправлен. Оставьте окно удалённой помощи открытым. Номер "
                  "подключения: 1.");
        EXPECT_TRUE(status->isSuccess());
    }

    httplib::Client admin("127.0.0.1", server.adminPort());
    const auto state = admin.Get("/admin/state");
    ASSERT_TRUE(state);
    const nlohmann::json queue = nlohmann::json::parse(state->body)["support_requests"];
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["rustdesk_id"], "123456789");
    EXPECT_EQ(queue[0]["phone"], "+77011234567");
    EXPECT_TRUE(tasks.close(QDeadlineTimer(10000)));
}

}  // namespace
}  // namespace orvek
