#include <windows.h>

#include <QApplication>

#include "engine.h"

namespace orvek::engine {

namespace {

// Qt reads its own options from these; the host hands the customer's
// arguments to the application itself, so Qt is given the program name only.
int gArgc = 1;
char gProgramName[] = "ORVEK_Service";
char* gArgv[] = {gProgramName, nullptr};

// Qt's event loop runs the thread: it dispatches the host's window messages
// like its own, and keeps its posted events, timers, deferred deletions and
// window-system events in the order and at the loop levels Qt expects.
class QtWin32Runtime final : public EngineRuntime {
public:
    QtWin32Runtime() : application_(gArgc, gArgv) {
        // The window hides to the notification area; only the host quits.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void runMessageLoop() override {
        // Qt's loop ends on WM_QUIT, which the host's quit paths post.
        QApplication::exec();
    }

private:
    QApplication application_;
};

}  // namespace

std::unique_ptr<EngineRuntime> startEngineRuntime() {
    return std::make_unique<QtWin32Runtime>();
}

}  // namespace orvek::engine
