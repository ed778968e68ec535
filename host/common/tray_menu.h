#pragma once

#include <span>
#include <string_view>

#include "host_window_actions.h"
#include "host_window_channel.h"

namespace orvek::host {

inline constexpr int kTrayOpenCommand = 40101;
inline constexpr int kTrayRequestCommand = 40102;
inline constexpr int kTraySupportCommand = 40103;
inline constexpr int kTrayQuitCommand = 40104;

// One line of the tray menu; a separator has the command id 0 and no text.
struct TrayMenuItem {
    int commandId = 0;
    std::string_view text;  // UTF-8

    bool isSeparator() const { return commandId == 0; }
};

// The tray menu, top to bottom.
std::span<const TrayMenuItem> trayMenuItems();

// Carries out the menu item with that command id. False when the id is not
// one of the menu's, so the host handles the command elsewhere.
bool runTrayMenuCommand(int commandId, HostWindowActions& actions, HostWindowChannel& channel);

}  // namespace orvek::host
