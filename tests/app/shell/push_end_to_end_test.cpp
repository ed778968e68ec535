/*
 * Runs the whole application against a separately started development server, feeding it push
 * messages and a release through the server's admin port. Progress is watched from outside: poll
 * requests are counted in the server's log, and the last message id is read from the preferences
 * file the app writes. Two messages are posted before the app starts, so registration must skip
 * them. A third is shown, and its link is opened through the message bar. Then a required release
 * is found through the update check, and polling must stop with nothing more fetched or stored.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_under_test.h"
#include "devserver_process.h"
#include "platform/qt/file_preference_store.h"
#include "push/push_poller.h"
#include "push/ui/push_message_bar.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// The shell against the development server, which keeps its push messages
// and signs releases with this build's development key.
TEST(PushEndToEndTest, NewMessagesOnlyAndNoneOnceARequiredUpdateIsFound) {
    QTemporaryDir dir;
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server(folder.path() / "data", folder.path() / "server.log",
                                  {"--release-key", ORVEK_DEV_RELEASE_KEY});
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    // Returns true only for a 2xx status; a failed connection gives an empty result, which also
    // yields false.
    const auto admin = [&server](const std::string& path, const nlohmann::json& body) {
        httplib::Client client("127.0.0.1", server.adminPort());
        const httplib::Result result = client.Post(path, body.dump(), "application/json");
        return result && result->status / 100 == 2;
    };
    // Reopens the log on every call so lines appended since the last call are counted; each line
    // naming the poll path counts once.
    const auto polls = [&folder] {
        std::ifstream log(folder.path() / "server.log");
        std::string line;
        int count = 0;
        while (std::getline(log, line)) {
            count += line.find("GET /api/push/messages") != std::string::npos;
        }
        return count;
    };
    // Sent before this computer was ever registered.
    ASSERT_TRUE(admin("/admin/push", {{"title", "Старое"}, {"body", "до установки"}}));
    ASSERT_TRUE(admin("/admin/push", {{"title", "Тоже старое"}, {"body", "до установки"}}));

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefs")));
    const QString prefs = dir.filePath(QStringLiteral("prefs/preferences.json"));
    ASSERT_TRUE(test::writeCustomerPreferences(prefs));
    // A fresh store on each call reads the file as the app last wrote it, not a cached copy.
    const auto lastId = [&prefs] {
        return FilePreferenceStore(prefs).getInt(QStringLiteral("last_push_message_id_windows"));
    };

    const Settings settings = test::devServerSettings(server);
    ClientShellTimings timings;
    // Shortened so several ticks, and a message's full display time, fit within the 5 s waits
    // below.
    timings.pushPollInterval = 200ms;
    timings.pushMessageShownFor = 300ms;
    auto app = std::make_unique<test::AppUnderTest>(settings, prefs, timings);
    ClientShell* shell = &app->shell();
    ASSERT_TRUE(app->waitForWork());

    // The first registration starts after the two old messages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastId() == 2; }, 5000));
    const int start = polls();
    // Three more polls guarantee at least one ran wholly after the id was stored; no window raise
    // by then shows the old messages stayed unshown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls() >= start + 3; }, 5000));
    EXPECT_EQ(app->windowRaised(), 0);

    // An http link on the server's own request port, so the bar offers an action for it.
    const std::string link = "http://127.0.0.1:" + std::to_string(server.requestPort()) + "/1";
    ASSERT_TRUE(
        admin("/admin/push", {{"title", "Скидки"}, {"body", "Заправка -20%"}, {"url", link}}));
    PushMessageBar* bar = nullptr;
    // The bar is assigned inside the condition so it can be used once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (bar = shell->findChild<PushMessageBar*>(QStringLiteral("pushMessageBar"))); },
        5000));
    EXPECT_EQ(bar->shownText(), QStringLiteral("Скидки\nЗаправка -20%"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastId() == 3; }, 5000));
    QTest::mouseClick(bar->findChild<QAbstractButton*>(QStringLiteral("pushMessageOpen")),
                      Qt::LeftButton);
    // Opening hands exactly the message's link to the launcher; the single raise is the one for
    // this single shown message.
    EXPECT_EQ(app->launchedUrls(), std::vector<QUrl>{QUrl(QString::fromStdString(link))});
    EXPECT_EQ(app->windowRaised(), 1);

    // A required release found by the customer's check ends the polling.
    ASSERT_TRUE(admin("/admin/release", {{"version", "1.0.31"},
                                         {"build", 32},
                                         {"size_bytes", 1048576},
                                         {"sha256", std::string(64, 'c')},
                                         {"automatic_update", true},
                                         {"required", true}}));
    QTest::mouseClick(shell->findChild<QAbstractButton*>(QStringLiteral("updateCheckButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shell->screen() == ShellScreen::requiredUpdate; }, 15000));
    // A poll already under way when the release was found may still end;
    // after it none runs and no tick is due.
    auto* poller = shell->findChild<PushPoller*>();
    ASSERT_NE(poller, nullptr);
    // Checked right after the screen changes: no tick may be scheduled any more, even while a poll
    // is still finishing.
    EXPECT_FALSE(poller->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poller->isPolling(); }, 15000));
    // Counted only after the last poll has ended, so a message posted now cannot be fetched, and
    // the stored id stays at 3.
    const int stopped = polls();
    ASSERT_TRUE(admin("/admin/push", {{"title", "После"}, {"body", "обновления"}}));
    EXPECT_EQ(polls(), stopped);
    EXPECT_EQ(lastId(), 3);

    // Closes the app while the server and folders it uses still exist.
    app.reset();
}

}  // namespace
}  // namespace orvek
