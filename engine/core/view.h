#pragma once

#ifdef _WIN32
struct HWND__;
#else
class QWidget;
#endif

namespace orvek::engine {

// The engine's native window: the HWND on Windows, the widget on Linux.
#ifdef _WIN32
using NativeWindowHandle = HWND__*;
#else
using NativeWindowHandle = QWidget*;
#endif

// The surface the application draws into; the host makes it the content of
// its main window.
class View {
public:
    virtual ~View() = default;
    virtual NativeWindowHandle nativeWindow() const = 0;
};

}  // namespace orvek::engine
