#pragma once

#include <functional>
#include <string>

namespace orvek::host {

// What the channel and the tray ask of the host's main window. Each host
// implements it with its own toolkit.
class HostWindowActions {
public:
    virtual ~HostWindowActions() = default;

    // Restore, show, raise and focus the main window.
    virtual void bringToFront() = 0;
    // Hide the main window and call gone once it is off the screen (true),
    // or once the host has given up waiting for that (false).
    virtual void hideFromScreen(std::function<void(bool gone)> gone) = 0;
    // Shows a balloon from the tray icon; texts are UTF-8. True when the
    // system accepted it.
    virtual bool showBalloon(const std::string& title, const std::string& body) = 0;
    // Remove the tray icon, destroy the window and end the host with 0.
    virtual void quit() = 0;
};

}  // namespace orvek::host
