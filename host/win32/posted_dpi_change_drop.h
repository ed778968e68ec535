#pragma once

#include <windows.h>

namespace orvek::host {

// While it lives, a WM_DPICHANGED posted to any window of this thread reaches
// its window as WM_NULL. The system sends WM_DPICHANGED, with a pointer to the
// suggested bounds in this process; a posted one can only come from another
// process, and its pointer points nowhere, for the host's window and Qt's
// alike. Sent ones pass untouched.
//
// A thread hook rather than a filter in the message loop: it sees exactly
// the messages taken from the queue, by whichever loop takes them (the
// engine's, a menu's, a modal dialog's), and never a sent one.
class PostedDpiChangeDrop {
public:
    PostedDpiChangeDrop();
    ~PostedDpiChangeDrop();
    PostedDpiChangeDrop(const PostedDpiChangeDrop&) = delete;
    PostedDpiChangeDrop& operator=(const PostedDpiChangeDrop&) = delete;

    bool active() const { return hook_ != nullptr; }

private:
    HHOOK hook_;
};

}  // namespace orvek::host
