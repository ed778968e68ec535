#include "qt_child_window.h"

#include <windows.h>

#include <QWidget>

namespace orvek::engine::win32 {

void prepareChildWindow(QWidget* root) {
    root->setWindowFlags(Qt::FramelessWindowHint);
    // winId() creates the native window now, so that the host gets a handle.
    const auto window = reinterpret_cast<HWND>(root->winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE,
                      (style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD | WS_CLIPCHILDREN);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~WS_EX_APPWINDOW);
    root->show();  // visible inside the host's window, which itself stays hidden until revealed
}

}  // namespace orvek::engine::win32
