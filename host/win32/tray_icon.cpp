#include "tray_icon.h"

#include <algorithm>
#include <cwchar>

#include "balloon_text.h"
#include "resource_ids.h"
#include "window_messages.h"

namespace orvek::host {

namespace {

constexpr UINT kTrayIconId = 1;
constexpr wchar_t kTrayTip[] = L"ORVEK Service";
// {5C6967D7-3E85-43B2-9D4A-95A8F737E8D1}
constexpr GUID kTrayIconGuid = {
    0x5C6967D7, 0x3E85, 0x43B2, {0x9D, 0x4A, 0x95, 0xA8, 0xF7, 0x37, 0xE8, 0xD1}};

// Copies text into a fixed field, cut by whole characters, and terminates it.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::wstring_view text, std::size_t maxUnits) {
    const auto cut =
        cutUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()),
                 std::min(maxUnits, N - 1));
    std::copy(cut.begin(), cut.end(), field);
    field[cut.size()] = L'\0';
}

// The balloon as a modification of the icon, on a copy so that the icon's
// record keeps its flags and tip.
NOTIFYICONDATAW BalloonRecord(const NOTIFYICONDATAW& icon, std::wstring_view title,
                              std::wstring_view body) {
    NOTIFYICONDATAW balloon = icon;
    balloon.uFlags = NIF_INFO | NIF_GUID;
    CopyField(balloon.szInfoTitle, title, kBalloonTitleUnits);
    CopyField(balloon.szInfo, body, kBalloonBodyUnits);
    balloon.uTimeout = kBalloonTimeoutMs;
    balloon.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
    return balloon;
}

}  // namespace

bool ShellNotifyIcon(DWORD message, const NOTIFYICONDATAW& record) {
    // The shell only reads the record.
    return Shell_NotifyIconW(message, const_cast<NOTIFYICONDATAW*>(&record));
}

void TrayIcon::Add(HWND window) {
    if (!window || added_) {
        return;
    }
    record_ = NOTIFYICONDATAW{};
    record_.cbSize = sizeof(record_);
    record_.hWnd = window;
    record_.uID = kTrayIconId;
    record_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_GUID;
    record_.uCallbackMessage = kTrayCallbackMessage;
    record_.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconId));
    wcscpy_s(record_.szTip, kTrayTip);
    record_.guidItem = kTrayIconGuid;
    added_ = notify_(NIM_ADD, record_);
    if (!added_) {
        // The shell may still have the icon from an earlier run of the host.
        added_ = notify_(NIM_MODIFY, record_);
    }
}

void TrayIcon::AddAgain(HWND window) {
    added_ = false;
    Add(window);
}

void TrayIcon::Remove() {
    added_ = false;
    if (record_.cbSize == 0) {
        return;
    }
    notify_(NIM_DELETE, record_);
    record_ = NOTIFYICONDATAW{};
}

bool TrayIcon::ShowBalloon(std::wstring_view title, std::wstring_view body) {
    return notify_(NIM_MODIFY, BalloonRecord(record_, title, body));
}

}  // namespace orvek::host
