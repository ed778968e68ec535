#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "qt_file_picker.h"
#include "qt_geolocation.h"
#include "qt_url_launcher.h"

namespace orvek::engine {
namespace {

constexpr int kWaitMs = 5000;

QString windowsForm(QString path) {
    return path.replace('/', '\\');
}

class FilePickerTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QWidget window;
    QtFilePicker picker{&window};

    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The dialog of a pick in progress, pointed at the test folder.
    QFileDialog* openDialog() {
        auto* dialog = window.findChild<QFileDialog*>("orvekFilePicker");
        if (dialog) {
            dialog->setDirectory(folder.path());
        }
        return dialog;
    }
};

TEST_F(FilePickerTest, ReturnsChosenFilesInWindowsFormAndInOrder) {
    auto pick = picker.pickFiles("Файлы");
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Файлы (*)"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);

    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"b.txt\" \"a.txt\"");
    QMetaObject::invokeMethod(dialog, "accept");
    const QStringList expected{windowsForm(folder.filePath("b.txt")),
                               windowsForm(folder.filePath("a.txt"))};
    EXPECT_EQ(QCoro::waitFor(pick), expected);
    EXPECT_TRUE(expected[0].startsWith('\\'));
}

TEST_F(FilePickerTest, CancelGivesNoFiles) {
    auto pick = picker.pickFiles("Файлы");
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_TRUE(QCoro::waitFor(pick).isEmpty());
}

// One picker at a time: a second pick brings the open one to the front and
// gives nothing; closing ends the open one as if cancelled.
TEST_F(FilePickerTest, OneAtATimeAndClosedOnQuit) {
    auto pick = picker.pickFiles("Файлы");
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(QCoro::waitFor(picker.pickFiles("Файлы")).isEmpty());
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);

    picker.close();
    EXPECT_TRUE(QCoro::waitFor(pick).isEmpty());
    EXPECT_TRUE(window.findChildren<QFileDialog*>().isEmpty());
    picker.close();  // none open: nothing to do

    auto again = picker.pickFiles("Файлы");
    ASSERT_NE(openDialog(), nullptr) << "a new pick opens once the last has ended";
    openDialog()->reject();
    EXPECT_TRUE(QCoro::waitFor(again).isEmpty());
}

class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(UrlLauncher, HandsTelLinksToTheDesktop) {
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("tel", &catcher, "open");
    QtUrlLauncher launcher;
    EXPECT_TRUE(QCoro::waitFor(launcher.launchExternal(QUrl("tel:+77273550000"))));
    QDesktopServices::unsetUrlHandler("tel");
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("tel:+77273550000")});
}

// A recorded GPS log played back by Qt's NMEA positioning plug-in.
std::unique_ptr<QGeoPositionInfoSource> nmeaSource(const QString& logPath) {
    return std::unique_ptr<QGeoPositionInfoSource>(QGeoPositionInfoSource::createSource(
        "nmea", {{"nmea.source", QUrl::fromLocalFile(logPath).toString()}}, nullptr));
}

TEST(Geolocation, PositionComesFromTheSourceAndGrantsPermission) {
    QTemporaryDir folder;
    const QString log = folder.filePath("almaty.nmea");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 43.2380 N, 76.9455 E
    file.write(
        "$GPRMC,120000.00,A,4314.2800,N,07656.7300,E,0.0,0.0,031126,,,A*54\r\n"
        "$GPRMC,120001.00,A,4314.2800,N,07656.7300,E,0.0,0.0,031126,,,A*55\r\n");
    file.close();

    QtGeolocation geolocation([log] { return nmeaSource(log); });
    EXPECT_TRUE(QCoro::waitFor(geolocation.isServiceEnabled()));
    EXPECT_EQ(QCoro::waitFor(geolocation.checkPermission()), LocationPermission::unableToDetermine);
    const auto position = QCoro::waitFor(geolocation.currentPosition());
    EXPECT_NEAR(position.latitude, 43.238, 1e-3);
    EXPECT_NEAR(position.longitude, 76.9455, 1e-3);
    EXPECT_EQ(QCoro::waitFor(geolocation.checkPermission()), LocationPermission::whileInUse);
}

// QCoro's waitFor never returns when the awaited task throws, so the failure
// is caught inside a coroutine of our own.
QCoro::Task<bool> positionFails(Geolocation& geolocation) {
    try {
        co_await geolocation.currentPosition();
    } catch (const std::runtime_error&) {
        co_return true;
    }
    co_return false;
}

TEST(Geolocation, WithoutASourceTheServiceIsOff) {
    QtGeolocation geolocation([] { return std::unique_ptr<QGeoPositionInfoSource>(); });
    EXPECT_FALSE(QCoro::waitFor(geolocation.isServiceEnabled()));
    EXPECT_TRUE(QCoro::waitFor(positionFails(geolocation)));
}

}  // namespace
}  // namespace orvek::engine

#include "qt_facilities_test.moc"
