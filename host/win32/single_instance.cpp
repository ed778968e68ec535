/*
 * Finds the main window of another running copy of this same executable and asks it to come to the
 * front. ActivateExistingInstance reads this process's own module path and passes it, with the two
 * accepted titles, to VisitWindow through EnumWindows in one Search record. For each top-level
 * window, IsInstanceWindow checks the class name, the title and the owning process's image path.
 * HandOver then grants that process the foreground and posts the show request. Enumeration stops
 * at the first window whose post succeeds, and Search::posted carries that outcome back.
 */
#include "single_instance.h"

#include <windows.h>

#include <vector>

#include "paths.h"
#include "unique_handle.h"
#include "win32_window.h"
#include "window_messages.h"

namespace orvek::host {

namespace {

// GetWindowTextW cuts a longer title to 255 units, so such a title can never equal a longer wanted
// title.
constexpr int kMaxTextUnits = 256;  // 255 characters and the terminator

// The fields refer to the caller's strings. A Search lives only for one EnumWindows call, so the
// references stay valid.
struct Search {
    const std::wstring& title1;
    const std::wstring& title2;
    const std::wstring& ownPath;
    bool posted = false;
};

// Empty when the process cannot be opened or queried. IsInstanceWindow treats empty as no match.
std::wstring ProcessImagePath(DWORD processId) {
    const UniqueKernelHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) {
        return {};
    }
    std::vector<wchar_t> buffer(kPathBufferUnits);
    // In and out: the buffer size goes in, and the character count without the terminator comes
    // back, which is why the string is built from it.
    DWORD length = kPathBufferUnits;
    if (!QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &length)) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

bool IsInstanceWindow(HWND window, const Search& search) {
    wchar_t title[kMaxTextUnits] = {};
    wchar_t className[kMaxTextUnits] = {};
    GetWindowTextW(window, title, kMaxTextUnits);
    GetClassNameW(window, className, kMaxTextUnits);
    if (std::wstring_view(className) != kWindowClassName ||
        (title != search.title1 && title != search.title2)) {
        return false;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const std::wstring image = ProcessImagePath(processId);
    // Comparing image paths turns away a copy of the program started from another folder.
    return !image.empty() && SamePath(image, search.ownPath);
}

// This process holds the foreground right the user gave it by starting it; the
// running instance needs it to come to the front.
bool HandOver(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    AllowSetForegroundWindow(processId);
    // A failed post returns false, and VisitWindow then keeps looking at further windows.
    return PostMessageW(window, kShowRequestMessage, 0, 0);
}

// Returning FALSE ends EnumWindows at once, and nothing may throw back through the system's
// enumeration.
BOOL CALLBACK VisitWindow(HWND window, LPARAM context) noexcept {
    auto& search = *reinterpret_cast<Search*>(context);
    try {
        if (IsInstanceWindow(window, search) && HandOver(window)) {
            search.posted = true;
            return FALSE;
        }
    } catch (...) {
        // Out of memory for one window's texts: look at the next one.
    }
    return TRUE;
}

}  // namespace

bool ActivateExistingInstance(const std::wstring& title1, const std::wstring& title2) {
    const std::wstring ownPath = ModulePath();
    // Without its own path no window could ever match.
    if (ownPath.empty()) {
        return false;
    }
    Search search{title1, title2, ownPath};
    // The return of EnumWindows is ignored because an early stop also makes it report FALSE.
    // Search::posted tells the cases apart.
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.posted;
}

}  // namespace orvek::host
