#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "qt_app_context.h"
#include "qt_engine.h"
#include "qt_view.h"
#include "view_controller.h"

namespace orvek::engine {

// Starts the application in a root container of the given size and produces
// its frames.
//
// A "frame" here is the point where the application's widgets are built,
// polished and laid out, so the first paint on screen has everything in
// place. The first one follows the application's entry point, which runs
// from the event loop after the host has registered its plug-ins and its
// channel handler:
//
//   created --(event loop)--> entry point --(event loop)--> frame:
//       next-frame callback, then the post-frame callbacks
//
// forceRedraw() and new post-frame callbacks ask for another frame.
class QtViewController final : public QObject, public ViewController {
public:
    // A null engine gives a controller without engine or view.
    QtViewController(int width, int height, std::unique_ptr<QtEngine> engine);
    ~QtViewController() override;

    Engine* engine() override { return engine_.get(); }
    View* view() override { return view_.get(); }
    void forceRedraw() override { scheduleFrame(); }
#ifdef _WIN32
    std::optional<std::intptr_t> handleTopLevelWindowProc(NativeWindowHandle, std::uint32_t,
                                                          std::uintptr_t, std::intptr_t) override {
        return std::nullopt;  // Qt receives its own windows' messages
    }
#endif

private:
    void startApplication();
    void scheduleFrame();
    void produceFrame();

    std::unique_ptr<QtEngine> engine_;
    std::unique_ptr<QtAppContext> context_;
    QPointer<QWidget> rootContainer_;
    std::unique_ptr<QtView> view_;
    std::vector<std::function<void()>> postFrameCallbacks_;
    bool framePending_ = false;
};

}  // namespace orvek::engine
