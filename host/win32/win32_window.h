#pragma once

#include <windows.h>

#include <string>

namespace orvek::host {

inline constexpr wchar_t kWindowClassName[] = L"APP_HOST_WIN32_WINDOW";

// A point or a size in logical pixels (96 DPI is 100 %).
struct LogicalPoint {
    int x = 0;
    int y = 0;
};
struct LogicalSize {
    int width = 0;
    int height = 0;
};

// Physical bounds for the logical origin and size at that DPI, each value
// scaled and truncated toward zero.
RECT ScaledWindowBounds(LogicalPoint origin, LogicalSize size, unsigned dpi);

// A top-level window whose client area is filled by one content child: class
// registration, DPI-aware creation, dark or light title bar, sizing and focus
// of the content. Derived classes add behaviour through the hooks and
// HandleMessage. The object must outlive its native window; the destructor
// destroys it.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden. False when it or OnWindowCreated fails.
    bool Open(const std::wstring& title, LogicalPoint origin, LogicalSize size);
    // Shows the window in its normal state; true when it was visible before.
    bool Reveal();
    void DestroyNativeWindow();

    // The child that fills the client area and takes the focus.
    void SetContentWindow(HWND child);
    HWND GetNativeHandle() const { return window_; }
    RECT ClientArea() const;
    // When set, destroying the native window ends the message loop.
    void SetQuitOnDestroy(bool quitOnDestroy) { quitOnDestroy_ = quitOnDestroy; }

    // Dark title bar when the user's apps use the dark theme.
    static void ApplySystemTheme(HWND window);
    // Scales the title bar and borders with the monitor where the system offers it.
    static void EnableNonClientScaling(HWND window);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) noexcept;
    static void RegisterWindowClass();

    bool quitOnDestroy_ = false;
    HWND window_ = nullptr;
    HWND content_ = nullptr;

    static int liveObjects_;
    static bool classRegistered_;
};

}  // namespace orvek::host
