/*
 * Runs the engine end to end with a test application library that writes each event it sees to a
 * file, whose path the fixture passes through ORVEK_TEST_APP_EVENTS. The first test performs the
 * host's setup, then waits on that event file to check the order of entry, first frame and channel
 * traffic, and then tears down. The others check that relative data folders resolve next to the
 * test executable, and that a missing entry point or an unloadable library yields no engine and a
 * controller with neither an engine nor a view.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <optional>

#include "engine.h"
#include "event_file.h"
#include "method_channel.h"
#include "plugin_registrar.h"
#include "view_controller.h"

namespace orvek::engine {
namespace {

using testing::readEvents;

// Upper bound for qWaitFor polls, in milliseconds, since the application runs from the event loop
// rather than during the call.
constexpr int kWaitMs = 5000;

class QtEngineTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QString eventsPath = temp.filePath("events.txt");

    // The test application reads this variable to decide where to append its event lines.
    void SetUp() override { qputenv("ORVEK_TEST_APP_EVENTS", eventsPath.toUtf8()); }
    void TearDown() override { qunsetenv("ORVEK_TEST_APP_EVENTS"); }

    QStringList events() const { return readEvents(eventsPath); }

    static EngineProject testProject() {
        auto project = EngineProject::fromDataFolder("data");
        // ORVEK_TEST_APP_PATH is a build-time macro; it replaces the data folder's library so the
        // test application is loaded.
        project.applicationLibraryPath = ORVEK_TEST_APP_PATH;
        project.entryPointArguments = {"--flag", "Ж"};
        return project;
    }
};

TEST_F(QtEngineTest, ApplicationStartsAfterTheHostHasSetUpAndBeforeTheFirstFrameCallbacks) {
    auto controller = createViewController(320, 200, createEngine(testProject()));
    ASSERT_NE(controller->engine(), nullptr);
    ASSERT_NE(controller->view(), nullptr);
    QWidget* view = controller->view()->nativeWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(320, 200));

    // The host's part, in the order the main window does it.
    Engine& engine = *controller->engine();
    // The plugins are registered before the loop runs, which is why the entry line later reports
    // facilities=11, one digit for the file picker and one for the URL launcher.
    registerFilePickerPlugin(engine.registrarForPlugin(kFilePickerPluginName));
    registerUrlLauncherPlugin(engine.registrarForPlugin(kUrlLauncherPluginName));
    // Gone before the engine, as in the host window.
    std::optional<MethodChannel> host(std::in_place, engine.messenger(), "orvek_window");
    std::vector<std::string> calls;
    host->setMethodCallHandler([&](const MethodCall& call, const MethodResultCallback& result) {
        calls.push_back(call.method);
        result(MethodReply::success(EncodableMap{{"status", "queued"}}));
    });
    QStringList atNextFrame;
    // Snapshots the event file at the moment the next frame arrives, to prove the entry line was
    // already written by then.
    engine.setNextFrameCallback([&] { atNextFrame = events() + QStringList{"next-frame"}; });
    controller->forceRedraw();
    // Right after forceRedraw nothing has been written, so the application's entry point has not
    // run synchronously.
    EXPECT_TRUE(events().isEmpty()) << "the entry point runs from the event loop";

    // The reply line is the last step of the application's first frame, so once it appears all
    // earlier lines are in the file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return events().contains("reply showUpdateNotification success queued"); }, kWaitMs));
    EXPECT_EQ(atNextFrame,
              (QStringList{"entry visible=0 facilities=11 arguments=--flag,Ж", "next-frame"}));
    EXPECT_EQ(events().mid(0, 2), (QStringList{"entry visible=0 facilities=11 arguments=--flag,Ж",
                                               "post-frame visible=0"}));
    EXPECT_EQ(calls, std::vector<std::string>{"showUpdateNotification"});

    host->invokeMethod("trayCommand", "request");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return events().contains("call trayCommand request"); }, kWaitMs));

    // The host channel goes first and the controller second; destroying the controller destroys
    // the root widget, and with it the TestApp object, which writes the last line.
    host.reset();
    controller.reset();
    EXPECT_EQ(events().last(), "app destroyed");
}

TEST_F(QtEngineTest, RelativeWindowsPathsResolveAgainstTheExecutableFolder) {
    // The temporary folder is made inside the executable's folder, so its bare name works as a
    // relative data folder.
    QTemporaryDir data(QCoreApplication::applicationDirPath() + "/engine-test-XXXXXX");
    ASSERT_TRUE(QFile::copy(ORVEK_TEST_APP_PATH, data.filePath("app.so")));
    // Only the folder's name is passed, not its full path, so finding app.so depends on resolving
    // relative to the executable's folder.
    auto project = EngineProject::fromDataFolder(QDir(data.path()).dirName().toStdString());
    EXPECT_NE(createEngine(project), nullptr);
}

TEST_F(QtEngineTest, NoEngineWhenTheApplicationCannotBeLoaded) {
    QFile notALibrary(temp.filePath("app.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    notALibrary.close();

    auto missingEntry = testProject();
    missingEntry.entryPointName = "no_such_entry";
    auto missingLibrary = testProject();
    missingLibrary.applicationLibraryPath = "data\\missing.so";
    auto brokenLibrary = testProject();
    brokenLibrary.applicationLibraryPath = notALibrary.fileName().toStdString();

    // Each project fails for a different reason: an unknown entry point name, a file that doesn't
    // exist, and a file that isn't a library.
    for (const auto& project : {missingEntry, missingLibrary, brokenLibrary}) {
        EXPECT_EQ(createEngine(project), nullptr) << project.applicationLibraryPath;
    }
    // A controller built from no engine still exists but hands out null for both its engine and
    // its view.
    const auto controller = createViewController(100, 100, nullptr);
    EXPECT_EQ(controller->engine(), nullptr);
    EXPECT_EQ(controller->view(), nullptr);
}

}  // namespace
}  // namespace orvek::engine
