// Shows the computer information dialog over a window of each given size
// and saves what it draws, for looking at the layout:
//   computer_info_preview OUT_DIR [DESCRIPTION.json | failure] [WIDTHxHEIGHT ...]
// Without a description file it shows a made-up office computer; with
// "failure" the collection fails.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdio>

#include "computer_info/ui/computer_info_dialog.h"
#include "controls/orvek_theme.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"

namespace {

using namespace orvek;

// Default description used when no file is named. It is parsed at startup and turned into
// ComputerInfo, and it has several entries in most lists, so the dialog has rows to lay out in
// each section.
const char kSample[] = R"({
    "computer_name": "BUH-01", "operating_system": "Windows 11 Pro 64-bit",
    "processor": "12th Gen Intel(R) Core(TM) i5-12400", "memory_gb": 15.9,
    "graphics": [{"name": "Intel(R) UHD Graphics 730", "memory_gb": 1},
                 {"name": "NVIDIA GeForce GTX 1650", "memory_gb": 4}],
    "disks": [{"name": "Samsung SSD 980 500GB", "type": "SSD", "size_gb": 465.8},
              {"name": "WDC WD10EZEX-08WN4A0", "type": "HDD", "size_gb": 931.5}],
    "volumes": [{"name": "C:", "label": "System", "total_gb": 465.1, "used_gb": 441.6, "free_gb": 23.5},
                {"name": "D:", "label": "Данные", "total_gb": 931.5, "used_gb": 312.4, "free_gb": 619.1}],
    "network": [{"name": "Intel(R) Ethernet Connection (17) I219-V", "ip": "192.168.1.20",
                 "mode": "DHCP", "gateway": "192.168.1.1"}],
    "shares": [{"name": "Обмен", "path": "D:\\Обмен", "description": "Папка для сканов"}],
    "printers": [{"name": "HP LaserJet Pro M404", "driver": "HP Universal Printing PCL 6",
                  "port": "IP_192.168.1.50", "status": "Готов", "is_default": true,
                  "is_network": true, "is_shared": true, "share_name": "HPLJ"},
                 {"name": "Microsoft Print to PDF", "driver": "Microsoft Print To PDF",
                  "port": "PORTPROMPT:", "status": "Установлен"}],
    "driver_issues": [
        {"name": "Сетевой контроллер", "device_class": "Net", "manufacturer": "",
         "device_id": "PCI\\VEN_10EC&DEV_B852&SUBSYS_B85210EC", "error_code": 28,
         "error": "Драйверы для устройства не установлены", "driver_provider": "",
         "driver_version": "", "is_signed": false},
        {"name": "USB камера", "device_class": "Camera", "manufacturer": "Contoso",
         "device_id": "USB\\VID_046D&PID_0825", "error_code": 10,
         "error": "Устройство не может быть запущено", "driver_provider": "Contoso",
         "driver_version": "1.2.3.4", "is_signed": false}]
})";

// Loader handed to each dialog. With fail set, the task ends in an exception instead of a value,
// which is how the "failure" argument makes the collection fail; otherwise it builds ComputerInfo
// from the JSON with "preview" as the second argument.
QCoro::Task<ComputerInfo> described(nlohmann::json description, bool fail) {
    if (fail) {
        throw std::runtime_error("no description");
    }
    co_return ComputerInfo::fromJson(description, QStringLiteral("preview"));
}

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so the tool runs without a display; a platform already
    // named in the environment is left as it is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Drops the program name, so the first entry is OUT_DIR and the rest are options.
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        // Exit code 2 means wrong usage; 1 means an unreadable description file.
        std::fputs("usage: computer_info_preview OUT_DIR [DESCRIPTION.json] [WxH ...]\n", stderr);
        return 2;
    }
    QByteArray text = kSample;
    QList<QSize> sizes;
    bool fail = false;
    // Anchored at both ends, so "1280x900" is a size but "1280x900px" is treated as a file path.
    const QRegularExpression size(QStringLiteral("^(\\d+)x(\\d+)$"));
    for (const QString& argument : arguments.mid(1)) {
        if (const QRegularExpressionMatch match = size.match(argument); match.hasMatch()) {
            sizes.append(QSize(match.captured(1).toInt(), match.captured(2).toInt()));
        } else if (argument == u"failure") {
            fail = true;
        } else {
            QFile file(argument);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fputs("computer_info_preview: cannot read the description\n", stderr);
                return 1;
            }
            // Each file argument replaces the text, so the last file named wins.
            text = file.readAll();
        }
    }
    if (sizes.isEmpty()) {
        sizes = {QSize(1280, 900), QSize(800, 700)};
    }
    // Invalid JSON makes nlohmann::json::parse throw, and nothing here catches it.
    const nlohmann::json description = nlohmann::json::parse(text.toStdString());

    // The launcher, environment and task scope are shared by every dialog across all sizes.
    QtProcessLauncher launcher;
    QtEnvironment environment;
    TaskScope tasks;
    QDir().mkpath(arguments.first());
    for (const QSize& windowSize : sizes) {
        // A fresh window for each size, so one size's layout cannot carry into the next.
        QWidget window;
        window.resize(windowSize);
        OrvekTheme::apply(&window);
        window.show();
        // The loader lambda copies the description and the fail flag, so every dialog loads the
        // same data; the RunStop argument is not used.
        auto* dialog = new ComputerInfoDialog(
            &window,
            [description, fail](std::shared_ptr<RunStop>) { return described(description, fail); },
            launcher, environment, tasks);
        dialog->show();
        // Waits up to 5000 ms for both loading and building to finish. On timeout it only warns
        // and still saves whatever is drawn.
        if (!QTest::qWaitFor([dialog] { return !dialog->isLoading() && !dialog->isBuilding(); },
                             5000)) {
            std::fputs("computer_info_preview: the dialog is still loading\n", stderr);
        }
        // Gives queued events such as layout and painting a chance to run before the first grab.
        QTest::qWait(100);
        // The top of the sections, then the end of them.
        for (const QString& part : {QStringLiteral("top"), QStringLiteral("end")}) {
            if (part == u"end") {
                // Scrolls the sections to the bottom for the "end" image; without a scroll area,
                // that image shows the same view as "top".
                if (auto* area = dialog->findChild<QScrollArea*>()) {
                    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                }
                QTest::qWait(50);
            }
            // The dialog's own grab is painted at the top-left over the window's, so each image
            // holds both. The painter is scoped so it finishes before the pixmap is saved.
            QPixmap shot = window.grab();
            {
                QPainter painter(&shot);
                painter.drawPixmap(0, 0, dialog->grab());
            }
            // For example, size 1280x900 and part "end" give computer-info-1280x900-end.png.
            const QString file = QDir(arguments.first())
                                     .filePath(QStringLiteral("computer-info-%1x%2-%3.png")
                                                   .arg(windowSize.width())
                                                   .arg(windowSize.height())
                                                   .arg(part));
            shot.save(file);
            // Prints each saved path on stdout so a caller can collect the images.
            std::printf("%s\n", qPrintable(file));
        }
        // Removes the dialog before its window goes out of scope and the next size starts.
        delete dialog;
    }
    // Gives tasks started by the dialogs up to 5000 ms to finish while the application still
    // exists.
    tasks.close(QDeadlineTimer(5000));
    return 0;
}
