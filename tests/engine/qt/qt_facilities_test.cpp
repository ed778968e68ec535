/*
 * Tests the Qt file picker and URL launcher as coroutines, driven by QCoro::waitFor. The file
 * picker tests find the picker's dialog among the window's children by its object name, point it
 * at a temporary folder holding a.txt and b.txt, then accept, reject or close it, and check the
 * chosen paths in backslash form, the empty result on cancel, and that only one dialog is open at
 * a time. The URL test routes tel links to a local slot via QDesktopServices and checks that the
 * launcher hands the link over and reports success.
 */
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
#include "qt_url_launcher.h"

namespace orvek::engine {
namespace {

constexpr int kWaitMs = 5000;

// The argument is taken by value, so the caller's string is left unchanged by replace.
QString windowsForm(QString path) {
    return path.replace('/', '\\');
}

class FilePickerTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QWidget window;
    // The picker gets the window as parent, so its dialog is found among the window's children.
    QtFilePicker picker{&window};

    void SetUp() override {
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // The dialog of a pick in progress, pointed at the test folder.
    QFileDialog* openDialog() {
        // The object name is how tests tell the picker's dialog from any other QFileDialog; null
        // means no pick is in progress.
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

    // Types two quoted names into the dialog's filename field, b before a, to check that the
    // result keeps the typed order rather than sorting it.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"b.txt\" \"a.txt\"");
    QMetaObject::invokeMethod(dialog, "accept");
    const QStringList expected{windowsForm(folder.filePath("b.txt")),
                               windowsForm(folder.filePath("a.txt"))};
    EXPECT_EQ(QCoro::waitFor(pick), expected);
    // The temporary folder's path begins with '/' where this runs, so its converted form has to
    // start with a backslash.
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
    // The second pick completes at once with nothing, while the dialog count shows that no second
    // dialog was made.
    EXPECT_TRUE(QCoro::waitFor(picker.pickFiles("Файлы")).isEmpty());
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);

    // Closing ends the pending pick as if cancelled and removes its dialog from the window.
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
    // Redirects tel URLs opened through QDesktopServices to the catcher's open slot, called by
    // name, so no real application is started.
    QDesktopServices::setUrlHandler("tel", &catcher, "open");
    QtUrlLauncher launcher;
    EXPECT_TRUE(QCoro::waitFor(launcher.launchExternal(QUrl("tel:+77273550000"))));
    // Unregistered before the check so that a failing expectation can't leave the handler in place
    // for later tests.
    QDesktopServices::unsetUrlHandler("tel");
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("tel:+77273550000")});
}

}  // namespace
}  // namespace orvek::engine

#include "qt_facilities_test.moc"
