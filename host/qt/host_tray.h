#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include "host_window_actions.h"
#include "host_window_channel.h"

namespace orvek::host {

// The brand icon of the tray and the window (a resource of the host).
inline constexpr const char* kBrandIconResource = ":/orvek/brand_icon.png";

// The tray icon with its menu and balloons. Where the desktop has no tray
// (Xvfb, the offscreen platform) the icon is never added and balloons are
// refused; the host runs on without it.
class HostTray {
public:
    HostTray(HostWindowActions& window, HostWindowChannel& channel);

    void add();
    void remove();
    // UTF-8 texts; false when they are not valid UTF-8 or empty, or when the
    // tray cannot show a balloon.
    bool showBalloon(const std::string& title, const std::string& body);

    QMenu& menu() { return menu_; }
    // The brand icon, decoded once for the tray and the window.
    QIcon icon() const { return icon_.icon(); }

private:
    HostWindowActions& window_;
    HostWindowChannel& channel_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    bool added_ = false;
};

}  // namespace orvek::host
