/*
 * Inspects shortcut files through the shell's link object. OpenShortcutTo loads a .lnk read-only
 * and keeps it only when its raw stored target normalises to the given target; the other
 * predicates then check its icon or whether it is a plain shortcut. A failed query always answers
 * false, and every path comparison goes through SamePath.
 */
#include "shell_link.h"

#include <shlobj.h>

#include <vector>

#include "paths.h"

namespace orvek::host {

namespace {

using Microsoft::WRL::ComPtr;

bool HasNoArguments(IShellLinkW& link) {
    // Two units are enough to tell empty from not empty.
    wchar_t arguments[2] = {};
    return SUCCEEDED(link.GetArguments(arguments, 2)) && arguments[0] == L'\0';
}

bool HasNoHotkey(IShellLinkW& link) {
    WORD hotkey = 0;
    return SUCCEEDED(link.GetHotkey(&hotkey)) && hotkey == 0;
}

bool ShowsNormally(IShellLinkW& link) {
    int showCommand = 0;
    return SUCCEEDED(link.GetShowCmd(&showCommand)) && showCommand == SW_SHOWNORMAL;
}

bool RunsAsUser(IShellLinkW& link) {
    ComPtr<IShellLinkDataList> dataList;
    DWORD flags = 0;
    // A failed QueryInterface or GetFlags counts as not plain, and the run-as-administrator flag
    // must be clear.
    return SUCCEEDED(link.QueryInterface(IID_PPV_ARGS(&dataList))) &&
           SUCCEEDED(dataList->GetFlags(&flags)) && (flags & SLDF_RUNAS_USER) == 0;
}

bool WorksIn(IShellLinkW& link, const std::wstring& folder) {
    std::vector<wchar_t> workingFolder(kPathBufferUnits);
    return SUCCEEDED(link.GetWorkingDirectory(workingFolder.data(), kPathBufferUnits)) &&
           SamePath(workingFolder.data(), folder);
}

}  // namespace

bool IsPlainFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

ShellLink OpenShortcutTo(const std::wstring& shortcutPath, const std::wstring& target) {
    if (!IsPlainFile(shortcutPath)) {
        return nullptr;
    }
    ShellLink link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&link))) ||
        FAILED(link.As(&file)) || FAILED(file->Load(shortcutPath.c_str(), STGM_READ))) {
        return nullptr;
    }
    std::vector<wchar_t> storedTarget(kPathBufferUnits);
    if (FAILED(link->GetPath(storedTarget.data(), kPathBufferUnits, nullptr, SLGP_RAWPATH)) ||
        !SamePath(storedTarget.data(), target)) {
        return nullptr;
    }
    return link;
}

bool HasIcon(IShellLinkW& link, const std::wstring& iconPath) {
    std::vector<wchar_t> location(kPathBufferUnits);
    int index = -1;
    // The index must be 0 as well as the file matching: the same file at another index counts as a
    // different icon, and BrandShortcut then rewrites it.
    return SUCCEEDED(link.GetIconLocation(location.data(), kPathBufferUnits, &index)) &&
           index == 0 && SamePath(location.data(), iconPath);
}

bool IsPlainShortcut(IShellLinkW& link, const std::wstring& target) {
    const std::wstring normalizedTarget = NormalizePath(target);
    // The expected working folder is the normalised target without its last component, e.g.
    // C:\Apps\ORVEK_Service.exe gives C:\Apps; a target with no separator is never plain.
    const auto separator = normalizedTarget.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return false;
    }
    return HasNoArguments(link) && HasNoHotkey(link) && ShowsNormally(link) && RunsAsUser(link) &&
           WorksIn(link, normalizedTarget.substr(0, separator));
}

}  // namespace orvek::host
