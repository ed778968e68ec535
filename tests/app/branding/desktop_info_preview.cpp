// Drives the branding switch through its states over a stand-in Windows tree
// and saves what it draws, for looking at it:
//   desktop_info_preview OUT_DIR
// Writes 1-reading.png, 2-off.png, 3-on.png, 4-off-again.png,
// 5-not-reached.png and 6-failed.png, and all of them in one states.png.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <cstdio>

#include "branding/ui/desktop_info_control.h"
#include "branding/ui/toggle_switch.h"
#include "controls/orvek_theme.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/task_scope.h"
#include "program_folder_environment.h"
#include "stand_in_windows.h"

namespace {

using namespace orvek;
using namespace std::chrono_literals;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication is built before the argument check. A usage error returns 2 and a missing tree
    // returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_info_preview OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    test::StandInWindows windows;
    if (!windows.valid()) {
        std::fprintf(stderr, "no stand-in tree\n");
        return 1;
    }
    const QString installation = windows.root() + "/Program Files/ORVEK Service";
    QDir().mkpath(installation + "/desktop_info");
    for (const char* name : {"Install.ps1", "Uninstall.ps1"}) {
        QFile script(installation + "/desktop_info/" + name);
        // Opening each script for writing creates it as an empty file, which is enough for it to
        // be found beside the installation.
        script.open(QIODevice::WriteOnly);
    }
    // A 400 ms read delay keeps the control reading long enough for the first shot, taken after
    // 100 ms.
    windows.setBehaviour("reg.exe", {{"delay_ms", 400}});

    test::ProgramFolderEnvironment environment(installation);
    QtProcessLauncher launcher;
    TaskScope tasks;
    QWidget window;
    window.resize(760, 170);
    OrvekTheme::apply(&window);
    window.setAutoFillBackground(true);
    // Passes default limits ({}) rather than the short limits the tests use.
    auto* control = new DesktopInfoControl({launcher, environment, tasks}, {}, &window);
    control->setGeometry(20, 20, 720, 100);
    window.show();

    QList<QImage> shots;
    // Fixes the control's height to heightForWidth(720) when that is positive, otherwise to its
    // size hint, then grabs the whole window. Each image is saved and also kept for the sheet.
    const auto shoot = [&](const char* name) {
        QApplication::processEvents();
        // As tall as the page's layout would make it.
        control->setFixedHeight(control->heightForWidth(720) > 0 ? control->heightForWidth(720)
                                                                 : control->sizeHint().height());
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        image.save(out + "/" + name + ".png");
        shots.append(image);
    };
    ToggleSwitch* toggle = control->findChild<ToggleSwitch*>("desktopInfoSwitch");
    // Waits up to 20 s for the switch to reappear; a timeout is ignored and the shot is taken
    // anyway.
    const auto settle = [&] { (void)QTest::qWaitFor([&] { return toggle->isVisible(); }, 20000); };

    QTest::qWait(100);
    shoot("1-reading");
    settle();
    shoot("2-off");
    toggle->click();
    settle();
    shoot("3-on");
    toggle->click();
    settle();
    shoot("4-off-again");
    // An install that exits 0 without adding the value gives the not-reached state.
    windows.setBehaviour("powershell.exe.desktop-info-install", {{"exit_code", 0}});
    toggle->click();
    settle();
    shoot("5-not-reached");
    // With the scripts gone, the next switch fails.
    QDir(installation + "/desktop_info").removeRecursively();
    toggle->click();
    settle();
    shoot("6-failed");

    // The sheet takes the first shot's size for every row, stacking the shots top to bottom in the
    // order taken.
    QImage sheet(shots.first().width(), shots.first().height() * shots.size(),
                 QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i) {
        painter.drawImage(0, i * shots.first().height(), shots[i]);
    }
    painter.end();
    sheet.save(out + "/states.png");

    // Deletes the control, then closes the launcher and gives running tasks up to 10 s.
    delete control;
    launcher.close();
    tasks.close(QDeadlineTimer(10s));
    return 0;
}
