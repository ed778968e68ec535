/*
 * A base top-level window whose client area is filled by one content child. Open registers the
 * shared window class on first use and creates the window hidden, sizing it from 96-DPI logical
 * units to the DPI of the monitor found from the origin. StaticWindowProc links each native window
 * to its object at WM_NCCREATE and routes later messages to the virtual HandleMessage. The static
 * liveObjects_ and classRegistered_ are shared by all objects: the class is unregistered only when
 * no object remains. DestroyNativeWindow is reached from Open, from the destructor and from
 * WM_DESTROY.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include <utility>

#include "engine.h"
#include "resource_ids.h"
#include "unique_handle.h"

namespace orvek::host {

namespace {

// The scale is dpi / 96: at 144 DPI it is 1.5, and at 96 it is 1.0.
constexpr double kBaseDpi = 96.0;
// DWMWA_USE_IMMERSIVE_DARK_MODE, missing from older SDK headers.
constexpr DWORD kDarkModeAttribute = 20;

// Truncates toward zero: 101 at 1.5 gives 151, and -101 gives -151.
int Scale(int value, double scale) {
    return static_cast<int>(value * scale);
}

}  // namespace

// Counts the Win32Window objects that exist, whether or not they have a native window.
int Win32Window::liveObjects_ = 0;
bool Win32Window::classRegistered_ = false;

// Right and bottom are the scaled origin plus the scaled size. For example, origin (100, 50) with
// size 800 x 600 at 144 DPI gives RECT{150, 75, 1350, 975}.
RECT ScaledWindowBounds(LogicalPoint origin, LogicalSize size, unsigned dpi) {
    const double scale = dpi / kBaseDpi;
    const int x = Scale(origin.x, scale);
    const int y = Scale(origin.y, scale);
    return RECT{x, y, x + Scale(size.width, scale), y + Scale(size.height, scale)};
}

Win32Window::Win32Window() {
    ++liveObjects_;
}

Win32Window::~Win32Window() {
    // Decremented first, so that for the last object the DestroyNativeWindow call below can
    // unregister the class.
    --liveObjects_;
    DestroyNativeWindow();
}

void Win32Window::RegisterWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kAppIconId));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    // A failed registration shows as a failed window creation.
    RegisterClassW(&windowClass);
    // Set even when RegisterClassW failed, so a failed registration is not retried on the next
    // Open.
    classRegistered_ = true;
}

bool Win32Window::Open(const std::wstring& title, LogicalPoint origin, LogicalSize size) {
    // One object owns at most one native window, so any earlier one goes first.
    DestroyNativeWindow();
    if (!classRegistered_) {
        RegisterWindowClass();
    }
    // The logical origin is taken as a screen point to choose the monitor. A point outside every
    // monitor uses the nearest one.
    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const RECT bounds = ScaledWindowBounds(origin, size, engine::monitorDpi(monitor));
    // Without WS_VISIBLE the window stays hidden until Reveal. Passing this lets StaticWindowProc
    // bind the object during WM_NCCREATE.
    const HWND window =
        CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, bounds.left,
                        bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), this);
    if (!window) {
        return false;
    }
    ApplySystemTheme(window);
    // window_ was already set during WM_NCCREATE, so the hook can use GetNativeHandle.
    return OnWindowCreated();
}

bool Win32Window::Reveal() {
    // ShowWindow reports whether the window was visible before, not whether showing worked.
    return ShowWindow(window_, SW_SHOWNORMAL) != 0;
}

void Win32Window::DestroyNativeWindow() {
    // Runs on every call, even when there is no native window.
    OnWindowDestroyed();
    if (window_) {
        // Cleared first: the WM_DESTROY that follows finds no window to destroy.
        DestroyWindow(std::exchange(window_, nullptr));
    }
    // While the window is still being destroyed the class cannot go yet; the
    // flag stays so that the caller further up unregisters it.
    if (liveObjects_ == 0 && classRegistered_ &&
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr))) {
        classRegistered_ = false;
    }
}

// The child is reparented, stretched over the client area and focused. WM_SIZE keeps it sized
// later.
void Win32Window::SetContentWindow(HWND child) {
    content_ = child;
    SetParent(child, window_);
    const RECT area = ClientArea();
    MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    // Client coordinates, so left and top are 0.
    GetClientRect(window_, &area);
    return area;
}

void Win32Window::ApplySystemTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // Only a DWORD value is accepted. A missing value or another type leaves the title bar as the
    // system draws it.
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size) != ERROR_SUCCESS) {
        return;
    }
    // AppsUseLightTheme 0 means dark, and any other value means light.
    const BOOL dark = lightTheme == 0;
    DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark));
}

void Win32Window::EnableNonClientScaling(HWND window) {
    // Looked up at run time so that a system without EnableNonClientDpiScaling still runs. The
    // library reference is released when the function returns.
    const UniqueLibrary user32(LoadLibraryA("User32.dll"));
    if (!user32) {
        return;
    }
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    const auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void*>(GetProcAddress(user32.get(), "EnableNonClientDpiScaling")));
    if (enable) {
        enable(window);
    }
}

// Messages that arrive before WM_NCCREATE, or after the pointer is gone, find no object and go to
// DefWindowProcW.
LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // Non-client scaling must be enabled while WM_NCCREATE is being handled.
        EnableNonClientScaling(window);
        // Set here so that messages sent during creation already see the handle, before
        // CreateWindowExW returns.
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    try {
        return self->HandleMessage(window, message, wparam, lparam);
    } catch (...) {
        // Nothing may unwind into the system's dispatcher.
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // Cleared before DestroyNativeWindow, so that call does not destroy again a window the
            // system is already destroying.
            window_ = nullptr;
            DestroyNativeWindow();
            if (quitOnDestroy_) {
                PostQuitMessage(0);
            }
            return 0;
        case WM_DPICHANGED: {
            // lparam points to the rectangle the system suggests for the new DPI.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            // Keeps the content filling the client area after every size change.
            if (content_) {
                const RECT area = ClientArea();
                MoveWindow(content_, area.left, area.top, area.right - area.left,
                           area.bottom - area.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            // Losing the activation gives no focus to anyone.
            if (LOWORD(wparam) == WA_INACTIVE) {
                return 0;
            }
            [[fallthrough]];
        case WM_SETFOCUS:
            // The frame takes no input: focus given to it goes on to the content.
            if (content_) {
                SetFocus(content_);
            }
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Reads the theme again when the user changes colours.
            ApplySystemTheme(window_);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace orvek::host
