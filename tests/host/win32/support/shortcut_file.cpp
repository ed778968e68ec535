/*
 * Writes and reads shell shortcut files for tests. writeShortcut and shortcutIcon go through the
 * system shell link object and IPersistFile, so COM must already be initialized on the calling
 * thread. Each step that fails throws a runtime_error naming that step. writeShortcutWithRawTarget
 * builds the file byte by byte instead, so its target path is stored exactly as given.
 */
#include "shortcut_file.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace orvek::host::testing {

namespace {

using Microsoft::WRL::ComPtr;

void check(HRESULT result, const std::string& what) {
    if (FAILED(result)) {
        throw std::runtime_error(what);
    }
}

std::string narrow(const std::wstring& text) {
    // u8string gives UTF-8, which is copied into a plain string so it can be joined into an
    // exception message.
    const auto utf8 = std::filesystem::path(text).u8string();
    return std::string(utf8.begin(), utf8.end());
}

ComPtr<IShellLinkW> newLink() {
    ComPtr<IShellLinkW> link;
    check(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)),
          "create shell link");
    return link;
}

template <class T>
void append(std::vector<char>& bytes, T value) {
    // Copies the value's bytes as they lie in memory, which is little-endian on Windows, the byte
    // order the shell link format uses.
    const auto* p = reinterpret_cast<const char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(value));
}

}  // namespace

void writeShortcut(const std::wstring& path, const ShortcutFields& fields) {
    const auto link = newLink();
    check(link->SetPath(fields.target.c_str()), "set target");
    check(link->SetWorkingDirectory(fields.workingFolder.c_str()), "set working folder");
    check(link->SetArguments(fields.arguments.c_str()), "set arguments");
    check(link->SetHotkey(fields.hotkey), "set hotkey");
    check(link->SetShowCmd(fields.showCommand), "set show command");
    // An empty iconPath leaves the link's icon unset rather than setting an empty location.
    if (!fields.iconPath.empty()) {
        check(link->SetIconLocation(fields.iconPath.c_str(), fields.iconIndex), "set icon");
    }
    ComPtr<IPersistFile> file;
    check(link.As(&file), "persist file");
    // TRUE makes the saved path the object's current file.
    check(file->Save(path.c_str(), TRUE), "save shortcut");
}

void writeShortcutWithRawTarget(const std::wstring& path, const std::string& rawTarget) {
    // Shell link format: header, then link information whose local base path
    // is the target text, then the end of the extra data.
    constexpr DWORD kHasLinkInfo = 0x02;
    constexpr DWORD kIsUnicode = 0x80;
    std::vector<char> bytes;
    // The header is zero-filled up to 0x4C bytes. Only the size, class id and flags are written,
    // plus the show command at offset 0x3C.
    append(bytes, DWORD{0x4C});
    append(bytes, CLSID_ShellLink);
    append(bytes, DWORD{kHasLinkInfo | kIsUnicode});
    bytes.resize(0x3C, '\0');
    append(bytes, DWORD{SW_SHOWNORMAL});
    bytes.resize(0x4C, '\0');

    constexpr DWORD kHeaderSize = 0x1C;
    constexpr DWORD kVolumeIdSize = 0x11;
    // The link information opens with seven DWORDs (0x1C bytes), then the volume id of four DWORDs
    // plus its empty label (0x11 bytes). For a 10-byte target, the base path sits at 0x2D, the
    // suffix at 0x38, and infoSize is 0x39.
    const DWORD basePathOffset = kHeaderSize + kVolumeIdSize;
    const DWORD suffixOffset = basePathOffset + static_cast<DWORD>(rawTarget.size()) + 1;
    const DWORD infoSize = suffixOffset + 1;
    append(bytes, infoSize);
    append(bytes, kHeaderSize);
    append(bytes, DWORD{1});  // volume id and local base path
    append(bytes, kHeaderSize);
    append(bytes, basePathOffset);
    append(bytes, DWORD{0});
    append(bytes, suffixOffset);
    append(bytes, kVolumeIdSize);
    append(bytes, DWORD{DRIVE_FIXED});
    append(bytes, DWORD{0});     // serial number
    append(bytes, DWORD{0x10});  // label offset
    bytes.push_back('\0');       // empty label
    // The target bytes go in unchanged, with no conversion, followed by their terminator.
    bytes.insert(bytes.end(), rawTarget.begin(), rawTarget.end());
    bytes.push_back('\0');
    bytes.push_back('\0');  // empty common path suffix
    append(bytes, DWORD{0});
    std::ofstream(std::filesystem::path(path), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), bytes.size());
}

IconLocation shortcutIcon(const std::wstring& path) {
    const auto link = newLink();
    ComPtr<IPersistFile> file;
    check(link.As(&file), "persist file");
    check(file->Load(path.c_str(), STGM_READ), "load shortcut " + narrow(path));
    // Room for the longest extended-length path.
    std::vector<wchar_t> location(32768);
    IconLocation icon;
    check(link->GetIconLocation(location.data(), static_cast<int>(location.size()), &icon.index),
          "icon location");
    icon.path = location.data();
    return icon;
}

}  // namespace orvek::host::testing
