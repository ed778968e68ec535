#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// powershell.exe -File with the company's desktop branding scripts, told
// apart by the script's file name, Install.ps1 or Uninstall.ps1; nullopt for
// any other invocation. PowerShell's own switches may stand before -File.
//
// Install.ps1 [-ForceEnable] puts the branded picture on the wallpaper,
// keeping the one it replaces, and sets the logon-start value
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run "ORVEK Desktop Info" in
// the stand-in registry. Uninstall.ps1 puts the kept wallpaper back and
// removes the value. Both exit with 0. The wallpaper's state is recorded in
// .winstubs/wallpaper.json: {"wallpaper": current, "saved_wallpaper": kept}.
//
// A script file that does not exist fails as PowerShell does (exit 1), as
// does an unknown script parameter. The behaviour files
// powershell.exe.desktop-info-install.json and
// powershell.exe.desktop-info-uninstall.json can make a script hang, fail
// or exit without doing its work.
std::optional<int> runDesktopInfoScript(const QStringList& arguments,
                                        const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
