#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string_view>

namespace orvek::host {

// The shell's record for the full current structure; an older layout would
// lose the GUID and the balloon fields.
static_assert(sizeof(NOTIFYICONDATAW) == 976);

// The balloon as a modification of the icon: a copy of the icon's record with
// the balloon fields set and texts cut to the shell's limits.
NOTIFYICONDATAW BalloonRecord(const NOTIFYICONDATAW& icon, std::wstring_view title,
                              std::wstring_view body);

// The host's icon in the notification area: its record (all zero while no
// icon exists) and whether the shell has it.
class TrayIcon {
public:
    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon of the window unless it is there already; one modify
    // attempt when the add fails.
    void Add(HWND window);
    void Remove();
    // The shell has been restarted and has forgotten the icon.
    void Forget() { added_ = false; }
    bool IsAdded() const { return added_; }
    // True when the shell queued the balloon.
    bool ShowBalloon(std::wstring_view title, std::wstring_view body);

private:
    NOTIFYICONDATAW record_{};
    bool added_ = false;
};

}  // namespace orvek::host
