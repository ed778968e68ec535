#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_project.h"
#include "host_window_actions.h"
#include "host_window_channel.h"
#include "tray_icon.h"
#include "view_controller.h"
#include "win32_window.h"

namespace orvek::host {

// The host's main window: the UI engine's view fills it, the window channel
// and the tray icon live with it, and closing or minimising only hides it so
// that the program lives on in the notification area.
//
//   constructed --Open--> hidden --first frame--> visible <--> hidden
//   (a background start skips the first show: it stays hidden until asked;
//   the tray icon comes after the first frame's paint)
//        (close, minimise hide; show request, tray, channel bring it back)
//   --quit (tray "Закрыть", 0xCD5A, the end of the Windows session)-->
//   destroyed: tray icon, channel and engine released, quit message posted
class AppHostWindow final : public Win32Window, private HostWindowActions {
public:
    enum class FirstShow { onFirstFrame, whenAsked };
    AppHostWindow(engine::EngineProject project, FirstShow firstShow);
    ~AppHostWindow() override;

    // Restores, shows, raises and focuses the window.
    static void BringToFront(HWND window);

    void AddTrayIcon();
    void RemoveTrayIcon();
    // Texts are UTF-8; true when the shell accepted the balloon.
    bool ShowBalloon(const std::string& title, const std::string& body);

    // Runs when the Windows session ends, after the window has quit: Windows
    // may end the process as soon as the window has answered, so what the
    // host does after its loop may never come.
    void SetSessionEndHandler(std::function<void()> handler) { sessionEnd_ = std::move(handler); }

    // Runs once after the first frame has been painted (after the first
    // frame, when the start is in the background): work that the window's
    // first appearance need not wait for.
    void SetAfterFirstPaint(std::function<void()> work) { afterFirstPaint_ = std::move(work); }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    static constexpr UINT_PTR kAfterFirstPaintTimer = 1;
    static constexpr UINT_PTR kLeftScreenTimer = 2;
    // How long a hidden window may take to leave the composed screen.
    static constexpr ULONGLONG kLeaveScreenLimitMs = 1000;

    void RegisterPlugins();
    void OnFirstFrame();
    void AfterFirstPaint();
    // True when the tray event was one the host acts on.
    bool HandleTrayCallback(HWND window, LPARAM lparam);
    void Hide(HWND window);
    // Answers the waiting hides once the compositor has drawn a frame
    // without the window, or when it cannot tell or the limit has passed.
    void CheckLeftScreen();

    void bringToFront() override;
    void hideFromScreen(std::function<void(bool gone)> gone) override;
    bool showBalloon(const std::string& title, const std::string& body) override;
    void quit() override;

    engine::EngineProject project_;
    FirstShow firstShow_;
    std::unique_ptr<engine::ViewController> viewController_;
    std::unique_ptr<HostWindowChannel> channel_;
    TrayIcon trayIcon_;
    std::function<void()> sessionEnd_;
    std::function<void()> afterFirstPaint_;
    // The hides waiting for the window to leave the screen: the compositor's
    // frame count when it was hidden, and when to stop waiting.
    std::vector<std::function<void(bool gone)>> hideWaiters_;
    ULONG64 hiddenAtFrame_ = 0;
    ULONGLONG leaveScreenBy_ = 0;
};

}  // namespace orvek::host
