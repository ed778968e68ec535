#include "app_host_window.h"

#include <dwmapi.h>

#include <iostream>
#include <optional>
#include <utility>

#include "facility_registration.h"
#include "text_conversion.h"
#include "tray_menu.h"
#include "tray_menu_popup.h"
#include "window_messages.h"

namespace orvek::host {

namespace {

// The compositor's count of frames drawn; none when nothing composes the
// screen (no compositor: a hidden window is off the screen at once).
std::optional<ULONG64> composedFrames() {
    BOOL composing = FALSE;
    if (FAILED(DwmIsCompositionEnabled(&composing)) || !composing) {
        return std::nullopt;
    }
    DWM_TIMING_INFO timing{};
    timing.cbSize = sizeof(timing);
    // A count that stays at zero is a stand-in's (Wine's): nothing counts.
    if (FAILED(DwmGetCompositionTimingInfo(nullptr, &timing)) || timing.cFrame == 0) {
        return std::nullopt;
    }
    return timing.cFrame;
}

}  // namespace

AppHostWindow::AppHostWindow(engine::EngineProject project, FirstShow firstShow)
    : project_(std::move(project)), firstShow_(firstShow) {
}

AppHostWindow::~AppHostWindow() {
    // Here, not in the base destructor, so that this class's hook still runs.
    DestroyNativeWindow();
}

void AppHostWindow::BringToFront(HWND window) {
    if (!window) {
        return;
    }
    ShowWindow(window, SW_RESTORE);
    ShowWindow(window, SW_SHOW);
    // Windows may refuse the foreground to a background process: one attempt.
    SetForegroundWindow(window);
    SetFocus(window);
}

bool AppHostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }
    const RECT area = ClientArea();
    viewController_ = engine::createViewController(area.right - area.left, area.bottom - area.top,
                                                   engine::createEngine(project_));
    if (!viewController_ || !viewController_->engine() || !viewController_->view()) {
        return false;
    }
    RegisterPlugins();
    HostWindowActions& actions = *this;
    channel_ = std::make_unique<HostWindowChannel>(viewController_->engine()->messenger(), actions);
    SetContentWindow(viewController_->view()->nativeWindow());
    // Hidden until the engine has something to show; the tray icon and the
    // host's chores wait for that frame.
    viewController_->engine()->setNextFrameCallback([this] { OnFirstFrame(); });
    viewController_->forceRedraw();
    return true;
}

void AppHostWindow::OnFirstFrame() {
    if (firstShow_ == FirstShow::onFirstFrame) {
        Reveal();
    }
    // A timer message comes only when no paint is due, so the first paint
    // goes before the shell is asked for the icon.
    SetTimer(GetNativeHandle(), kAfterFirstPaintTimer, 0, nullptr);
}

void AppHostWindow::AfterFirstPaint() {
    KillTimer(GetNativeHandle(), kAfterFirstPaintTimer);
    AddTrayIcon();
    if (auto work = std::exchange(afterFirstPaint_, {})) {
        work();
    }
}

void AppHostWindow::RegisterPlugins() {
    // Reported on the console, when there is one.
    registerFacilities(*viewController_->engine(), [](std::string_view failure) {
        std::cerr << "ORVEK_Service: " << failure << '\n';
    });
}

void AppHostWindow::OnWindowDestroyed() {
    for (auto& waiter : std::exchange(hideWaiters_, {})) {
        waiter(true);
    }
    RemoveTrayIcon();
    channel_.reset();
    // Shuts the engine and the application down.
    viewController_.reset();
    Win32Window::OnWindowDestroyed();
}

void AppHostWindow::AddTrayIcon() {
    trayIcon_.Add(GetNativeHandle());
}

void AppHostWindow::RemoveTrayIcon() {
    trayIcon_.Remove();
}

bool AppHostWindow::ShowBalloon(const std::string& title, const std::string& body) {
    const std::wstring wideTitle = Utf8ToUtf16(title);
    const std::wstring wideBody = Utf8ToUtf16(body);
    if (wideTitle.empty() || wideBody.empty()) {
        return false;
    }
    if (!trayIcon_.IsAdded()) {
        AddTrayIcon();
        if (!trayIcon_.IsAdded()) {
            return false;
        }
    }
    return trayIcon_.ShowBalloon(wideTitle, wideBody);
}

void AppHostWindow::Hide(HWND window) {
    ShowWindow(window, SW_HIDE);
}

LRESULT AppHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const UINT taskbarCreated = TaskbarCreatedMessage();
    if (taskbarCreated != 0 && message == taskbarCreated) {
        trayIcon_.AddAgain(GetNativeHandle());
        return 0;
    }
    switch (message) {
        case WM_SIZE:
            if (wparam == SIZE_MINIMIZED) {
                Hide(window);
                return 0;
            }
            break;
        case WM_CLOSE:
            Hide(window);
            return 0;
        case WM_SYSCOMMAND:
            if ((wparam & 0xFFF0) == SC_MINIMIZE) {
                Hide(window);
                return 0;
            }
            break;
        case WM_COMMAND:
            if (channel_ && runTrayMenuCommand(LOWORD(wparam), *this, *channel_)) {
                return 0;
            }
            break;
        case kShowRequestMessage:
            BringToFront(window);
            return 0;
        case kTrayCallbackMessage:
            if (HandleTrayCallback(window, lparam)) {
                return 0;
            }
            break;
        case kQuitRequestMessage:
            quit();
            return 0;
        case WM_TIMER:
            if (wparam == kAfterFirstPaintTimer) {
                AfterFirstPaint();
                return 0;
            }
            if (wparam == kLeftScreenTimer) {
                CheckLeftScreen();
                return 0;
            }
            break;
        case WM_QUERYENDSESSION:
            // Nothing to save that the quit does not: the session may end.
            return TRUE;
        case WM_ENDSESSION:
            // wParam false: the session goes on after all.
            if (wparam) {
                quit();
                if (sessionEnd_) {
                    sessionEnd_();
                }
            }
            return 0;
        default:
            break;
    }
    if (viewController_) {
        if (const auto result = viewController_->handleTopLevelWindowProc(
                window, message, static_cast<std::uintptr_t>(wparam),
                static_cast<std::intptr_t>(lparam))) {
            return static_cast<LRESULT>(*result);
        }
        if (message == WM_FONTCHANGE) {
            viewController_->engine()->reloadSystemFonts();
        }
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool AppHostWindow::HandleTrayCallback(HWND window, LPARAM lparam) {
    // The icon has no version, so the event is the low word of lParam.
    switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
        case NIN_SELECT:
        case NIN_KEYSELECT:
            BringToFront(window);
            return true;
        case WM_RBUTTONUP:
            if (GetNativeHandle()) {
                ShowTrayMenu(GetNativeHandle());
            }
            return true;
        case NIN_BALLOONSHOW:
            if (channel_) {
                channel_->balloonShown();
            }
            return true;
        case NIN_BALLOONUSERCLICK:
            if (channel_) {
                channel_->balloonClicked();
            } else {
                BringToFront(window);
            }
            return true;
        default:
            return false;
    }
}

void AppHostWindow::bringToFront() {
    BringToFront(GetNativeHandle());
}

void AppHostWindow::hideFromScreen(std::function<void(bool gone)> gone) {
    const HWND window = GetNativeHandle();
    if (window == nullptr) {
        gone(true);
        return;
    }
    // No fade-out: the window leaves with the next composed frame.
    const BOOL noTransitions = TRUE;
    DwmSetWindowAttribute(window, DWMWA_TRANSITIONS_FORCEDISABLED, &noTransitions,
                          sizeof(noTransitions));
    Hide(window);
    const std::optional<ULONG64> frame = composedFrames();
    if (!frame) {
        gone(true);
        return;
    }
    if (hideWaiters_.empty()) {
        hiddenAtFrame_ = *frame;
        leaveScreenBy_ = GetTickCount64() + kLeaveScreenLimitMs;
        SetTimer(window, kLeftScreenTimer, USER_TIMER_MINIMUM, nullptr);
    }
    hideWaiters_.push_back(std::move(gone));
}

void AppHostWindow::CheckLeftScreen() {
    const std::optional<ULONG64> frame = composedFrames();
    // Two frames on: the one being composed at the hide may still show it.
    const bool gone = !frame || *frame >= hiddenAtFrame_ + 2;
    if (!gone && GetTickCount64() < leaveScreenBy_) {
        return;
    }
    KillTimer(GetNativeHandle(), kLeftScreenTimer);
    for (auto& waiter : std::exchange(hideWaiters_, {})) {
        waiter(gone);
    }
}

bool AppHostWindow::showBalloon(const std::string& title, const std::string& body) {
    return ShowBalloon(title, body);
}

void AppHostWindow::quit() {
    RemoveTrayIcon();
    DestroyWindow(GetNativeHandle());
    PostQuitMessage(0);
}

}  // namespace orvek::host
