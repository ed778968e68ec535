#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "devserver_process.h"
#include "identity/app_client_registration.h"
#include "platform/curl/curl_http_client.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "remote/rustdesk_agent.h"
#include "run_task.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::runTask;

// The development server on free loopback ports, with a fresh data folder.
class DevServer {
public:
    bool started() const { return process_.started(); }
    QString requestOrigin() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(process_.requestPort());
    }

    // A call to the admin interface: POST with a body, GET without. The
    // reply's JSON, null when the call failed.
    nlohmann::json admin(const std::string& path,
                         const nlohmann::json& body = nlohmann::json()) const {
        httplib::Client client("127.0.0.1", process_.adminPort());
        const httplib::Result result =
            body.is_null() ? client.Get(path) : client.Post(path, body.dump(), "application/json");
        if (!result) {
            return nullptr;
        }
        return nlohmann::json::parse(result->body, nullptr, false);
    }

private:
    test::TemporaryFolder folder_;
    test::DevServerProcess process_{folder_.path() / "data", folder_.path() / "server.log"};
};

// The client's registration, wired as in the application, against the
// development server.
TEST(RegistrationEndToEndTest, DevelopmentServerAcceptsThenRevokes) {
    test::StandInWindows windows;
    DevServer server;
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    const nlohmann::json pending =
        server.admin("/admin/push", {{"title", "Скидки"}, {"body", "до конца недели"}});
    ASSERT_TRUE(pending.contains("id")) << pending.dump();

    TaskScope tasks;
    QtProcessLauncher launcher;
    QtEnvironment environment;
    FilePreferenceStore preferences(FilePreferenceStore::userFilePath(environment));
    LocalIdentity identity({launcher, environment, preferences, tasks});
    CurlHttpClient http;
    Settings settings;
    settings.requestOrigin = server.requestOrigin();
    ServiceBackend backend(http, identity, settings);
    RustDeskAgent agent(launcher, environment, "rd.orvek.test");
    AppClientRegistration registration({backend, identity, preferences, environment,
                                        [&agent] { return agent.registeredRustDeskId(); }});
    const ClientProfile profile{"+77011234567", "Алия", "Ахметова", ""};

    runTask(registration.ensureAppClientRegistered(profile));
    EXPECT_EQ(preferences.getInt("last_push_message_id_windows"), pending["id"].get<qint64>())
        << "messages sent before the first registration are skipped";

    const QString deviceId = runTask(identity.deviceId());
    const nlohmann::json clients = server.admin("/admin/state")["clients"];
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]["device_id"], deviceId.toStdString());
    const nlohmann::json& details = clients[0]["details"];
    EXPECT_EQ(details["name"], "Алия Ахметова");
    EXPECT_EQ(details["rustdesk_id"], "123456789");
    EXPECT_EQ(details["windows_user"],
              (windows.variables()["USERDOMAIN"] + "\\customer").toStdString());
    EXPECT_EQ(details["windows_session_id"], 1);
    EXPECT_EQ(details["user_agent"], "ORVEK Windows Client 1.0.28 (29)");

    server.admin("/admin/revoke", {{"device_id", deviceId.toStdString()}});
    try {
        runTask(registration.ensureAppClientRegistered(profile));
        ADD_FAILURE() << "a revoked client was registered";
    } catch (const ClientRegistrationFailure& failure) {
        EXPECT_EQ(failure.message(),
                  "Регистрация ORVEK Service на этом компьютере отозвана. Обратитесь в ORVEK для "
                  "восстановления доступа.");
    }
}

}  // namespace
}  // namespace orvek
