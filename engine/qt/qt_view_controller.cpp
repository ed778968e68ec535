#include "qt_view_controller.h"

#include <QCoreApplication>
#include <exception>

#include "engine_log.h"

#ifdef _WIN32
#include "qt_child_window.h"
#endif

namespace orvek::engine {

namespace {

// What the application runs from here must not take the event loop down.
template <class F>
void runGuarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcEngine) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcEngine) << what << "failed";
    }
}

}  // namespace

QtViewController::QtViewController(int width, int height, std::unique_ptr<QtEngine> engine)
    : engine_(std::move(engine)) {
    if (!engine_) {
        return;
    }
    rootContainer_ = new QWidget;
    rootContainer_->setObjectName("orvekEngineView");
    rootContainer_->resize(width, height);
#ifdef _WIN32
    win32::prepareChildWindow(rootContainer_);
#endif
    view_ = std::make_unique<QtView>(rootContainer_);
    engine_->attachView(rootContainer_);
    context_ = std::make_unique<QtAppContext>(
        rootContainer_, engine_->appMessenger(), engine_->facilities(), engine_->arguments(),
        [this](std::function<void()> callback) {
            postFrameCallbacks_.push_back(std::move(callback));
            scheduleFrame();
        });
    QMetaObject::invokeMethod(this, &QtViewController::startApplication, Qt::QueuedConnection);
}

QtViewController::~QtViewController() {
    // The application ends its work first, then its widgets go: both may
    // still use the context and the messenger.
    if (context_) {
        if (auto shutdown = context_->takeShutdownCallback()) {
            runGuarded("application shutdown", shutdown);
        }
    }
    delete rootContainer_.data();
}

void QtViewController::startApplication() {
    runGuarded("application entry point", [this] { engine_->entryPoint()(context_.get()); });
    scheduleFrame();
}

void QtViewController::scheduleFrame() {
    if (framePending_ || !engine_) {
        return;
    }
    framePending_ = true;
    QMetaObject::invokeMethod(this, &QtViewController::produceFrame, Qt::QueuedConnection);
}

void QtViewController::produceFrame() {
    framePending_ = false;
    if (rootContainer_) {
        rootContainer_->ensurePolished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (auto nextFrame = engine_->takeNextFrameCallback()) {
        runGuarded("next-frame callback", nextFrame);
    }
    // Callbacks added while these run wait for the next frame.
    for (auto& callback : std::exchange(postFrameCallbacks_, {})) {
        runGuarded("post-frame callback", callback);
    }
}

std::unique_ptr<ViewController> createViewController(int width, int height,
                                                     std::unique_ptr<Engine> engine) {
    // Only this library's engines can be driven here; any other counts as none.
    std::unique_ptr<QtEngine> qtEngine;
    if (dynamic_cast<QtEngine*>(engine.get())) {
        qtEngine.reset(static_cast<QtEngine*>(engine.release()));
    }
    return std::make_unique<QtViewController>(width, height, std::move(qtEngine));
}

}  // namespace orvek::engine
