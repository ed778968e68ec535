/*
 * Exercises HostWindow in this process on the offscreen platform, with the test application loaded
 * through an engine project. The window opens hidden and gets its icon only after the first frame.
 * After that, close and minimise only hide it until bringToFront. The test application logs to the
 * file named by ORVEK_TEST_APP_EVENTS, which SetUp sets and the tests poll. The last test drives
 * HostTray's menu against a RecordingWindow and a channel fixture.
 */
#include "host_window.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <optional>

#include "event_file.h"
#include "method_channel.h"
#include "recording_window.h"

namespace orvek::host {
namespace {

constexpr int kWaitMs = 5000;

class HostWindowTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString eventsPath = temp.filePath("events.txt");
    // Built before SetUp runs. The event variable only has to be set by the time open is called.
    HostWindow window{testProject()};

    void SetUp() override { qputenv("ORVEK_TEST_APP_EVENTS", eventsPath.toUtf8()); }
    void TearDown() override { qunsetenv("ORVEK_TEST_APP_EVENTS"); }

    QStringList events() const { return engine::testing::readEvents(eventsPath); }

    static engine::EngineProject testProject() {
        auto project = engine::EngineProject::fromDataFolder("data");
        // The project from the data folder is kept, but its application library is replaced by the
        // test one.
        project.applicationLibraryPath = ORVEK_TEST_APP_PATH;
        return project;
    }
};

TEST_F(HostWindowTest, AppearsAfterTheFirstFrameAndOnlyHidesOnCloseOrMinimise) {
    ASSERT_TRUE(window.open("ORVEK Service", QPoint(10, 10), QSize(1280, 720)));
    // open returns before the window is shown, and visibility waits for the first frame.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.windowIcon().isNull()) << "the icons wait for the first paint";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().isNull(); }, kWaitMs));
    EXPECT_EQ(window.windowTitle(), "ORVEK Service");
    EXPECT_EQ(window.size(), QSize(1280, 720));
    // The entry event text must match exactly, including an empty argument list.
    EXPECT_TRUE(events().contains("entry visible=0 facilities=11 arguments="));
    // The application's first frame callbacks see the window up.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events().contains("post-frame visible=1"); }, kWaitMs));

    // close hides the window rather than destroying it, so bringToFront can show it again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.bringToFront();
    EXPECT_TRUE(window.isVisible());

    window.showMinimized();
    // Minimising takes effect asynchronously, hence the wait, and it also leaves the window not
    // visible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kWaitMs));
    window.bringToFront();
    EXPECT_TRUE(window.isVisible());
    // bringToFront undoes the minimised state as well, not just the hiding.
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(HostWindowTest, HideFromScreenAnswersOnceTheWindowIsNoLongerExposed) {
    ASSERT_TRUE(window.open("ORVEK Service", QPoint(10, 10), QSize(640, 480)));
    // Waiting for exposure first gives the hide a real transition off the screen to wait through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->isExposed(); }, kWaitMs));
    std::optional<bool> gone;
    // The callback comes only once the native window is no longer exposed, not when the hide is
    // asked for.
    window.hideFromScreen([&](bool off) { gone = off; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.has_value(); }, kWaitMs));
    EXPECT_TRUE(*gone);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.windowHandle()->isExposed());

    // Already hidden: at once.
    gone.reset();
    window.hideFromScreen([&](bool off) { gone = off; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone == true; }, kWaitMs));
    window.bringToFront();
    // bringToFront makes the window exposed again after a hideFromScreen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->isExposed(); }, kWaitMs));
}

TEST_F(HostWindowTest, ApplicationReachesTheHostOverTheChannel) {
    ASSERT_TRUE(window.open("ORVEK Service", QPoint(10, 10), QSize(640, 480)));
    // No tray on the offscreen platform: the balloon is refused, not lost.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return events().contains("reply showUpdateNotification success shell_notify_failed");
        },
        kWaitMs));
}

TEST_F(HostWindowTest, NoWindowWithoutTheApplication) {
    auto project = testProject();
    // A library path that does not exist makes open fail, and the window never appears.
    project.applicationLibraryPath = temp.filePath("missing.so").toStdString();
    HostWindow broken(project);
    EXPECT_FALSE(broken.open("ORVEK Service", QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(broken.isVisible());
}

TEST(HostTray, MenuRunsTheTrayCommands) {
    testing::ChannelFixture fixture;
    testing::RecordingWindow window;
    HostWindowChannel channel(*fixture.hostEnd, window);
    HostTray tray(window, channel);

    QStringList texts;
    // Separators become - so the menu can be compared as one list of texts.
    for (QAction* action : tray.menu().actions()) {
        texts.append(action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(texts,
              (QStringList{"Открыть", "Отправить заявку", "Удаленная помощь", "-", "Закрыть"}));

    // Index 2 is the third entry and index 4 the last one, past the separator at 3. The first
    // brings the window forward and sends support, and the second quits and sends nothing.
    tray.menu().actions().at(2)->trigger();
    tray.menu().actions().at(4)->trigger();
    EXPECT_EQ(window.actions, (std::vector<std::string>{"front", "quit"}));
    fixture.loop.run();
    ASSERT_EQ(fixture.received.size(), 1u);
    EXPECT_EQ(fixture.received[0].argument, engine::EncodableValue("support"));

    EXPECT_FALSE(tray.showBalloon("Обновление", "Текст")) << "offscreen has no tray";
}

}  // namespace
}  // namespace orvek::host
