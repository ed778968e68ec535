#pragma once

class QWidget;

namespace orvek::engine::win32 {

// Makes the application's root widget a native window that the Windows host
// can adopt as the child filling its main window (the host calls SetParent
// and sizes it): no frame, child style, never a window of its own on the
// taskbar.
void prepareChildWindow(QWidget* root);

}  // namespace orvek::engine::win32
