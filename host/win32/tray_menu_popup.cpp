#include "tray_menu_popup.h"

#include "text_conversion.h"
#include "tray_menu.h"

namespace orvek::host {

UniqueMenu BuildTrayMenu() {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) {
        return menu;
    }
    for (const auto& item : trayMenuItems()) {
        if (item.isSeparator()) {
            AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu.get(), MF_STRING, static_cast<UINT_PTR>(item.commandId),
                        Utf8ToUtf16(item.text).c_str());
        }
    }
    return menu;
}

void ShowTrayMenu(HWND window) {
    const UniqueMenu menu = BuildTrayMenu();
    if (!menu) {
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks
    // elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(menu.get(), TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window,
                   nullptr);
    // Without a message after the menu, a second right click on the icon
    // would open the menu only to close it at once.
    PostMessageW(window, WM_NULL, 0, 0);
}

}  // namespace orvek::host
