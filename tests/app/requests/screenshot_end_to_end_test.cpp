/*
 * Runs the whole client against a development server on a real display and checks the screenshot
 * button end to end. Pressing the button hides the shell window and captures the whole virtual
 * desktop. The picture is saved as a PNG in a service folder under TMP and shown as a chip named
 * with the capture time. The test checks the chip's name and time, the picture's size, and that
 * the window's area in the picture no longer looks like the window. It also checks that removing
 * the chip deletes the file and that a successful submission clears the chips and deletes the file
 * it sent.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_under_test.h"
#include "controls/orvek_input.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "devserver_process.h"
#include "hidden_on_purpose.h"
#include "requests/ui/service_request_screen.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

// The share of pixels that two pictures of one size have alike.
double alike(const QImage& a, const QImage& b) {
    // Both pictures are converted to one 32-bit format so that pixels compare as plain values. The
    // loop walks the left picture's size and reads the right one at the same points, so callers
    // pass pictures of one size.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            same += left.pixel(x, y) == right.pixel(x, y);
        }
    }
    // Example: a 100×50 region with 2,000 matching pixels gives 2000 / 5000 = 0.4.
    return static_cast<double>(same) / (static_cast<double>(left.width()) * left.height());
}

// The real client's wiring on a real display (Xvfb): the window leaves the
// screen, the whole desktop is captured and attached as a chip named after
// the time; the file goes with its chip and once the request has been sent.
TEST(ScreenshotEndToEndTest, TheDesktopWithoutTheWindowIsAttachedAndGoesOnceSent) {
    // The offscreen platform has no desktop to capture and no window that can leave it, so the
    // test refuses to run there.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "runs on a real display";
    QTemporaryDir dir;
    test::StandInWindows windows;
    test::TemporaryFolder folder;
    test::DevServerProcess server{folder.path() / "data", folder.path() / "server.log"};
    ASSERT_TRUE(windows.valid());
    ASSERT_TRUE(server.started());
    const QString prefs = dir.filePath(QStringLiteral("preferences.json"));
    ASSERT_TRUE(test::writeCustomerPreferences(prefs));
    const QString temp = dir.filePath(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // TMP points at the test's own folder so that the saved picture's path is known: temp, then
    // the service folder, then the chip's name.
    const test::ScopedVariable tmp("TMP", QDir::toNativeSeparators(temp).toUtf8());
    const Settings settings = test::devServerSettings(server);

    test::AppUnderTest app(settings, prefs);
    ASSERT_TRUE(app.waitForWork());
    auto* form = app.open<ServiceRequestScreen>(ShellPage::serviceRequest);
    ASSERT_NE(form, nullptr);
    QWidget& window = app.shell();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Only chips not hidden on purpose count, because a removed chip may linger hidden until it is
    // deleted.
    const auto chips = [&] {
        QStringList names;
        for (auto* name : form->findChildren<QLabel*>(QStringLiteral("attachmentChipName"))) {
            if (!test::hiddenOnPurpose(name, form)) {
                names << name->accessibleName();
            }
        }
        return names;
    };
    // Succeeds only when the app settles and exactly one chip has been added, for example from 0
    // chips to 1.
    const auto shoot = [&] {
        const qsizetype before = chips().size();
        QTest::mouseClick(form->findChild<OrvekOutlineButton*>(QStringLiteral("requestScreenshot")),
                          Qt::LeftButton);
        return app.settled() && chips().size() == before + 1;
    };

    // One second earlier than now, because the name keeps whole seconds. Example: a click at
    // 12:00:04.6 gives before = 12:00:03.6, so a name of 12:00:04 still lies inside the range, and
    // so would 12:00:03 from a later truncation.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Grabbed while the window is still shown, so it can be compared with the same region of the
    // desktop picture.
    const QImage windowShown = window.grab().toImage();
    // The window's rectangle in global coordinates, used to cut the same region out of the desktop
    // picture.
    const QRect windowPlace(window.mapToGlobal(QPoint(0, 0)), window.size());
    ASSERT_TRUE(shoot());
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window)) << "the window comes back";
    const QString name = chips().at(0);
    const QRegularExpression format(
        QStringLiteral(R"(^Снимок экрана (\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2})\.png$)"));
    const QRegularExpressionMatch match = format.match(name);
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    const QDateTime taken =
        QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // The captured text parses at whole seconds and must fall between the widened start and the
    // moment the click returned.
    EXPECT_TRUE(taken >= before && taken <= after) << match.captured(1).toStdString();

    const QString file = temp + QStringLiteral("/ORVEK Service/") + name;
    const QImage shot(file, "PNG");
    ASSERT_FALSE(shot.isNull());
    QScreen* screen = QGuiApplication::primaryScreen();
    // The picture covers the whole virtual desktop in device pixels; for example, a 1920×1080
    // desktop at ratio 2 gives 3840×2160.
    EXPECT_EQ(shot.size(), screen->virtualGeometry().size() * screen->devicePixelRatio());
    // Where the window stands the picture shows what was behind it.
    EXPECT_LT(alike(shot.copy(windowPlace), windowShown), 0.5);

    // Removing a screenshot chip also removes its file from the temporary folder.
    QTest::mouseClick(form->findChild<QToolButton*>(QStringLiteral("attachmentChipRemove")),
                      Qt::LeftButton);
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_FALSE(QFile::exists(file));

    // A second shot gives a fresh file that must survive until the request that carries it has
    // been sent.
    ASSERT_TRUE(shoot());
    const QString sentFile = temp + QStringLiteral("/ORVEK Service/") + chips().at(0);
    ASSERT_TRUE(QFile::exists(sentFile));
    const auto type = [&](const char* input, const QString& text) {
        test::typeOver(form->findChild<OrvekInput*>(QString::fromLatin1(input))->editor(), text);
    };
    type("requestAddress", QStringLiteral("ул. Абая 1"));
    type("requestProblem", QStringLiteral("Синий экран при запуске"));
    QTest::mouseClick(form->findChild<OrvekPrimaryButton*>(QStringLiteral("requestSubmit")),
                      Qt::LeftButton);
    // After a successful submission the chips are gone and the screenshot file that went with the
    // request is deleted.
    ASSERT_TRUE(app.settled());
    auto* status = form->findChild<StatusBox*>(QStringLiteral("requestStatus"));
    EXPECT_TRUE(status->isSuccess()) << status->message().toStdString();
    EXPECT_TRUE(chips().isEmpty());
    EXPECT_FALSE(QFile::exists(sentFile));
}

}  // namespace
}  // namespace orvek
