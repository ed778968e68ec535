#pragma once

#include <windows.h>

#include <string>

namespace orvek::host::testing {

// What a test shortcut is made of. The defaults make a plain shortcut: no
// arguments, no hotkey, normal window, working folder set by the test.
struct ShortcutFields {
    std::wstring target;
    std::wstring workingFolder;
    std::wstring arguments;
    WORD hotkey = 0;
    int showCommand = SW_SHOWNORMAL;
    std::wstring iconPath;
    int iconIndex = 0;
};

// A real .lnk file written by the shell's link object.
void writeShortcut(const std::wstring& path, const ShortcutFields& fields);

// A .lnk whose stored target is exactly this text, environment variables
// unexpanded, as the shell keeps a target written with variables.
void writeShortcutWithRawTarget(const std::wstring& path, const std::string& rawTarget);

struct IconLocation {
    std::wstring path;
    int index = -1;
};
IconLocation shortcutIcon(const std::wstring& path);

}  // namespace orvek::host::testing
