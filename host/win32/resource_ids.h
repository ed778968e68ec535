#pragma once

// Shared by the resource script and the code: the program's icon group, used
// by the window class and the tray icon.
#define ORVEK_APP_ICON_ID 101

#ifndef RC_INVOKED
namespace orvek::host {
inline constexpr int kAppIconId = ORVEK_APP_ICON_ID;
}  // namespace orvek::host
#endif
