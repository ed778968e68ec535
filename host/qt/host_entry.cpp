#include "host_entry.h"

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QStandardPaths>
#include <chrono>

#include "engine_project.h"
#include "existing_instance.h"
#include "host_window.h"
#include "qt_startup_log.h"
#include "quit_signal.h"
#include "single_instance.h"
#include "startup_log.h"
#include "strict_utf8.h"

namespace orvek::host {

namespace {

// How long a second start may take to hand over to the running instance.
constexpr std::chrono::milliseconds kActivationLimit{5000};

// The arguments after the program path (Qt has taken its own options out);
// one that is not valid UTF-8 keeps its place as an empty string.
std::vector<std::string> commandLineArgumentsUtf8(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(decodeStrictUtf8(argv[i]) ? argv[i] : "");
    }
    return arguments;
}

}  // namespace

int runHost(int& argc, char** argv) {
    QtStartupLog::write(kLogStart);
    QApplication app(argc, argv);
    // Hidden in the tray is still running.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!instance.acquire()) {
        QtStartupLog::write(kLogExistingInstance);
        QCoro::waitFor(activateExistingInstance(
            instance.serverPath(), QCoreApplication::applicationFilePath(), kActivationLimit));
        return 0;
    }
    QtStartupLog::write(kLogMutexAcquired);

    auto project = engine::EngineProject::fromDataFolder("data");
    QtStartupLog::write(kLogProjectCreated);
    project.entryPointArguments = commandLineArgumentsUtf8(argc, argv);

    HostWindow window(std::move(project));
    if (!window.open("ORVEK Service", QPoint(10, 10), QSize(1280, 720))) {
        QtStartupLog::write(kLogWindowCreateFailed);
        return 1;
    }
    QtStartupLog::write(kLogWindowCreated);
    instance.setShowRequestHandler([&window] { window.bringToFront(); });
    const QuitSignal quitSignal([&window] { window.quit(); });

    const int exitCode = QApplication::exec();
    instance.release();
    QtStartupLog::write(kLogExit);
    return exitCode;
}

}  // namespace orvek::host
