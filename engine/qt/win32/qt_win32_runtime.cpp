#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>

#include "engine.h"

namespace orvek::engine {

namespace {

// Qt reads its own options from these; the host hands the customer's
// arguments to the application itself, so Qt is given the program name only.
int gArgc = 1;
char gProgramName[] = "ORVEK_Service";
char* gArgv[] = {gProgramName, nullptr};

class PostedMessageDrop final : public QAbstractNativeEventFilter {
public:
    explicit PostedMessageDrop(EngineRuntime::PostedMessageFilter drop) : drop_(drop) {}

    // Qt offers here every message it takes from the thread's queue, before
    // it dispatches it; sent messages go straight to their windows.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        return eventType == "windows_generic_MSG" && drop_(*static_cast<const MSG*>(message));
    }

private:
    EngineRuntime::PostedMessageFilter drop_;
};

// Qt's event loop runs the thread: it dispatches the host's window messages
// like its own, and keeps its posted events, timers, deferred deletions and
// window-system events in the order and at the loop levels Qt expects.
class QtWin32Runtime final : public EngineRuntime {
public:
    QtWin32Runtime() : application_(gArgc, gArgv) {
        // The window hides to the notification area; only the host quits.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void runMessageLoop(PostedMessageFilter drop) override {
        PostedMessageDrop filter(drop);
        application_.installNativeEventFilter(&filter);
        // Qt's loop ends on WM_QUIT, which the host's quit paths post.
        QApplication::exec();
        application_.removeNativeEventFilter(&filter);
    }

private:
    QApplication application_;
};

}  // namespace

std::unique_ptr<EngineRuntime> startEngineRuntime() {
    return std::make_unique<QtWin32Runtime>();
}

}  // namespace orvek::engine
