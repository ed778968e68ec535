/*
 * Installs a WH_GETMESSAGE hook on the current thread for the object's lifetime and blanks every
 * WM_DPICHANGED taken from the queue.
 */
#include "posted_dpi_change_drop.h"

namespace orvek::host {

namespace {

LRESULT CALLBACK OnMessageTaken(int code, WPARAM removal, LPARAM message) noexcept {
    if (code == HC_ACTION) {
        auto& taken = *reinterpret_cast<MSG*>(message);
        if (taken.message == WM_DPICHANGED) {
            // The hook may edit the message before its loop dispatches it; WM_NULL with zeroed
            // parameters reaches the window in its place.
            taken.message = WM_NULL;
            taken.wParam = 0;
            taken.lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

}  // namespace

PostedDpiChangeDrop::PostedDpiChangeDrop()
    : hook_(SetWindowsHookExW(WH_GETMESSAGE, OnMessageTaken, nullptr, GetCurrentThreadId())) {
}

PostedDpiChangeDrop::~PostedDpiChangeDrop() {
    if (hook_) {
        UnhookWindowsHookEx(hook_);
    }
}

}  // namespace orvek::host
