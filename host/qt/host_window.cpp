#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "facility_registration.h"
#include "host_log.h"

namespace orvek::host {

HostWindow::HostWindow(engine::EngineProject project) : project_(std::move(project)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

HostWindow::~HostWindow() {
    if (QWindow* window = windowHandle()) {
        window->removeEventFilter(this);
    }
    tray_.reset();
    channel_.reset();
    controller_.reset();
}

bool HostWindow::open(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    // Qt scales logical pixels for the screen itself.
    move(origin);
    resize(size);

    auto controller =
        engine::createViewController(width(), height(), engine::createEngine(project_));
    if (!controller->engine() || !controller->view()) {
        return false;
    }
    controller_ = std::move(controller);
    engine::Engine& engine = *controller_->engine();
    registerFacilities(engine, [](std::string_view failure) {
        qCWarning(lcHost).noquote()
            << QString::fromUtf8(failure.data(), static_cast<qsizetype>(failure.size()));
    });
    channel_ = std::make_unique<HostWindowChannel>(engine.messenger(), *this);

    QWidget* view = controller_->view()->nativeWindow();
    layout()->addWidget(view);
    view->setFocus();

    // The icons wait until the window has first painted: decoding the brand
    // picture, handing every size of it to the window system and the tray's
    // desktop-bus round trips would hold the first frame back.
    create();
    windowHandle()->installEventFilter(this);
    engine.setNextFrameCallback([this] { showNormal(); });
    controller_->forceRedraw();
    return true;
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        // After the paint that this exposure brings.
        QTimer::singleShot(0, this, [this] {
            // Not once the window is going: the channel the tray needs is gone.
            if (channel_) {
                tray().add();
                setWindowIcon(tray().icon());
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void HostWindow::bringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void HostWindow::hideFromScreen(std::function<void(bool gone)> gone) {
    hide();
    const QDeadlineTimer limit(kLeaveScreenLimit);
    auto* check = new QTimer(this);
    check->setInterval(kLeaveScreenCheck);
    const auto answerWhenGone = [this, check, gone = std::move(gone), limit] {
        const bool off = !windowHandle() || !windowHandle()->isExposed();
        if (off || limit.hasExpired()) {
            check->stop();
            check->deleteLater();
            gone(off);
        }
    };
    connect(check, &QTimer::timeout, this, answerWhenGone);
    check->start();
}

bool HostWindow::showBalloon(const std::string& title, const std::string& body) {
    return tray().showBalloon(title, body);
}

HostTray& HostWindow::tray() {
    if (!tray_) {
        tray_ = std::make_unique<HostTray>(*this, *channel_);
    }
    return *tray_;
}

void HostWindow::quit() {
    // The engine goes with this object once the event loop has ended: the
    // tray menu that may have called this is still handling its click.
    if (tray_) {
        tray_->remove();
    }
    hide();
    QCoreApplication::exit(0);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void HostWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Hidden from the event loop: hiding while the state change is being
        // delivered confuses some window managers.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) {
                hide();
            }
        });
    }
}

}  // namespace orvek::host
