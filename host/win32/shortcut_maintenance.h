#pragma once

#include <windows.h>

#include <shtypes.h>

#include <string>

namespace orvek::host {

// Where the program's shortcuts live. An empty folder is unknown and skipped.
struct ShortcutFolders {
    std::wstring desktop;
    std::wstring publicDesktop;
    std::wstring programs;        // the user's Start menu programs
    std::wstring commonPrograms;  // all users' Start menu programs
};

// The folder, or empty when the lookup fails.
std::wstring KnownFolderPath(REFKNOWNFOLDERID id);
ShortcutFolders KnownShortcutFolders();

// Gives every shortcut to the running executable, on the desktops and in the
// Start menu, the brand icon file from the executable's folder, and removes
// the user's copy of the program's shortcut where the same one exists for all
// users. Silent: a failure leaves that shortcut as it was.
void MaintainShortcuts(const std::wstring& applicationName, const std::wstring& iconFileName);

// The same pass for a given executable and folders.
void MaintainShortcutsFor(const std::wstring& target, const ShortcutFolders& folders,
                          const std::wstring& applicationName, const std::wstring& iconFileName);

// Brands the shortcuts in the folder (its first 512 entries) that point at
// the target.
void BrandShortcutsInFolder(const std::wstring& folder, const std::wstring& target,
                            const std::wstring& iconPath);

// True when the shortcut points at the target and now carries the icon;
// written only when its icon was another.
bool BrandShortcut(const std::wstring& shortcutPath, const std::wstring& target,
                   const std::wstring& iconPath);

// Deletes the user's shortcut when it is the same plain shortcut of a known
// executable as the branded one for all users. True when it was deleted.
bool RemoveDuplicateUserShortcut(const std::wstring& userPath, const std::wstring& commonPath,
                                 const std::wstring& target, const std::wstring& iconPath);

}  // namespace orvek::host
