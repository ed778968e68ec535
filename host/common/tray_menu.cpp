/*
 * Holds the tray menu's fixed items and maps a chosen command id to window actions and channel
 * messages. A false return means the id is none of the menu's commands.
 */
#include "tray_menu.h"

#include <array>

namespace orvek::host {

namespace {

// The value-initialized TrayMenuItem sits between the support and quit entries.
constexpr std::array kItems{
    TrayMenuItem{kTrayOpenCommand, "Открыть"},
    TrayMenuItem{kTrayRequestCommand, "Отправить заявку"},
    TrayMenuItem{kTraySupportCommand, "Удаленная помощь"},
    TrayMenuItem{},
    TrayMenuItem{kTrayQuitCommand, "Закрыть"},
};

}  // namespace

std::span<const TrayMenuItem> trayMenuItems() {
    return kItems;
}

bool runTrayMenuCommand(int commandId, HostWindowActions& actions, HostWindowChannel& channel) {
    switch (commandId) {
        case kTrayOpenCommand:
            actions.bringToFront();
            return true;
        case kTrayRequestCommand:
            // The window is up before the application switches its page.
            actions.bringToFront();
            channel.sendTrayCommand("request");
            return true;
        case kTraySupportCommand:
            actions.bringToFront();
            channel.sendTrayCommand("support");
            return true;
        // Quit sends nothing on the channel; the window actions end the host directly.
        case kTrayQuitCommand:
            actions.quit();
            return true;
        default:
            return false;
    }
}

}  // namespace orvek::host
