#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "engine_project.h"
#include "host_tray.h"
#include "host_window_actions.h"
#include "host_window_channel.h"
#include "view_controller.h"

namespace orvek::host {

// The host's one top-level window. The engine's view fills it; closing or
// minimising only hides it, so the program lives on in the tray. It appears
// when the application has produced its first frame.
//
//   constructed --open()--> hidden, engine starting --first frame--> visible
//   (the window and tray icons come once the window has painted)
//   visible <--close/minimise | bringToFront--> hidden
//   any --quit()--> tray icon removed, hidden, event loop ended with 0;
//                   the engine and the application go with the object
class HostWindow final : public QWidget, public HostWindowActions {
public:
    explicit HostWindow(engine::EngineProject project);
    // The tray and the channel go first, then the engine with the
    // application, which may still run the event loop while it ends its work.
    ~HostWindow() override;

    // Creates the engine and its view and the channel. False
    // when the engine or its view cannot be made; the window stays hidden.
    bool open(const QString& title, QPoint origin, QSize size);

    void bringToFront() override;
    // Gone once the window system has unmapped the window (its exposure
    // ends), at most kLeaveScreenLimit after the hide.
    void hideFromScreen(std::function<void(bool gone)> gone) override;
    bool showBalloon(const std::string& title, const std::string& body) override;
    void quit() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr std::chrono::milliseconds kLeaveScreenLimit{1000};
    static constexpr std::chrono::milliseconds kLeaveScreenCheck{5};

    // Made when first needed: after the first paint, or for a balloon.
    HostTray& tray();

    engine::EngineProject project_;
    // Declared in the order they are made; destroyed the other way round.
    std::unique_ptr<engine::ViewController> controller_;
    std::unique_ptr<HostWindowChannel> channel_;
    std::unique_ptr<HostTray> tray_;
};

}  // namespace orvek::host
