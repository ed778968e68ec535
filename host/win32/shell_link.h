#pragma once

#include <windows.h>

#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

namespace orvek::host {

using ShellLink = Microsoft::WRL::ComPtr<IShellLinkW>;

// A file that exists and is neither a folder nor a reparse point.
bool IsPlainFile(const std::wstring& path);

// The shortcut loaded read-only, when it points at the target; null otherwise.
// The stored target is read raw, so a target written with environment
// variables is compared in expanded form.
ShellLink OpenShortcutTo(const std::wstring& shortcutPath, const std::wstring& target);

// The shortcut's icon is image 0 of that icon file.
bool HasIcon(IShellLinkW& link, const std::wstring& iconPath);

// A shortcut that starts the target the plain way: no arguments, no hotkey,
// normal window, not as administrator, working folder the target's folder.
bool IsPlainShortcut(IShellLinkW& link, const std::wstring& target);

}  // namespace orvek::host
