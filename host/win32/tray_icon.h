#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string_view>
#include <utility>

namespace orvek::host {

// The shell's record for the full current structure; an older layout would
// lose the GUID and the balloon fields.
static_assert(sizeof(NOTIFYICONDATAW) == 976);

// The shell's Shell_NotifyIconW, replaceable in tests: true when the shell
// accepted the message.
using NotifyIcon = std::function<bool(DWORD message, const NOTIFYICONDATAW& record)>;
bool ShellNotifyIcon(DWORD message, const NOTIFYICONDATAW& record);

// The host's icon in the notification area: its record (all zero while no
// icon exists) and whether the shell has it.
class TrayIcon {
public:
    explicit TrayIcon(NotifyIcon notify = ShellNotifyIcon) : notify_(std::move(notify)) {}
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon of the window unless it is there already; one modify
    // attempt when the add fails.
    void Add(HWND window);
    // The shell has been restarted and has forgotten the icon.
    void AddAgain(HWND window);
    void Remove();
    bool IsAdded() const { return added_; }
    // True when the shell queued the balloon. Texts are cut to the shell's limits.
    bool ShowBalloon(std::wstring_view title, std::wstring_view body);

private:
    NotifyIcon notify_;
    NOTIFYICONDATAW record_{};
    bool added_ = false;
};

}  // namespace orvek::host
