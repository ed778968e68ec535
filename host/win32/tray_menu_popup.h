#pragma once

#include <windows.h>

#include "unique_handle.h"

namespace orvek::host {

// The tray menu as a Win32 popup menu, built anew for every right click.
UniqueMenu BuildTrayMenu();

// Shows the menu at the cursor. The chosen item arrives later as WM_COMMAND
// to the window.
void ShowTrayMenu(HWND window);

}  // namespace orvek::host
