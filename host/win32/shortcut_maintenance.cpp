/*
 * Brands shortcuts to the running executable with an icon file that sits beside it, and removes
 * redundant per-user copies. MaintainShortcutsFor scans the four known folders and the ORVEK
 * subfolder of both Start menu folders, handing each .lnk to BrandShortcut, which rewrites only
 * links aimed at the target that carry a different icon. RemoveDuplicateUserShortcut then deletes
 * the user's copy when a plain, branded copy exists for all users. Each write or deletion is
 * reported to the shell.
 */
#include "shortcut_maintenance.h"

#include <shlobj.h>

#include <array>

#include "paths.h"
#include "shell_link.h"
#include "unique_handle.h"

namespace orvek::host {

namespace {

// The pass over one folder stops after 512 entries, however many it holds.
constexpr int kMaxFolderEntries = 512;
constexpr wchar_t kProgramSubfolder[] = L"\\ORVEK";

struct KnownExecutable {
    const wchar_t* executable;
    const wchar_t* shortcut;
};
// Only these executables get their duplicate shortcut removed; each maps to the shortcut name the
// duplicate must have.
constexpr std::array kKnownExecutables{
    KnownExecutable{L"ORVEK_Service.exe", L"ORVEK Service.lnk"},
    KnownExecutable{L"ORVEK_Operator.exe", L"ORVEK Operator.lnk"},
};

// The shortcut file name of the executable, or null for one we do not know.
const wchar_t* KnownShortcutName(std::wstring_view executableName) {
    for (const auto& known : kKnownExecutables) {
        if (EqualIgnoringCase(executableName, known.executable)) {
            return known.shortcut;
        }
    }
    return nullptr;
}

void NotifyShell(LONG event, const std::wstring& path) {
    // SHCNF_FLUSHNOWAIT delivers the notification without waiting for the shell to process it.
    SHChangeNotify(event, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, path.c_str(), nullptr);
}

}  // namespace

std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    // KF_FLAG_DONT_VERIFY returns the path even when the folder does not exist; the scan then
    // simply finds nothing.
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    // Owns the returned string whether or not the call succeeded.
    const UniqueTaskMemory<wchar_t> owner(path);
    return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
}

ShortcutFolders KnownShortcutFolders() {
    return {KnownFolderPath(FOLDERID_Desktop), KnownFolderPath(FOLDERID_PublicDesktop),
            KnownFolderPath(FOLDERID_Programs), KnownFolderPath(FOLDERID_CommonPrograms)};
}

void MaintainShortcuts(const std::wstring& applicationName, const std::wstring& iconFileName) {
    MaintainShortcutsFor(ModulePath(), KnownShortcutFolders(), applicationName, iconFileName);
}

void MaintainShortcutsFor(const std::wstring& target, const ShortcutFolders& folders,
                          const std::wstring& applicationName, const std::wstring& iconFileName) {
    const auto separator = target.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return;
    }
    const std::wstring iconPath = target.substr(0, separator + 1) + iconFileName;
    // Without the icon file nothing at all is changed.
    if (!IsPlainFile(iconPath)) {
        return;
    }
    for (const auto* folder :
         {&folders.desktop, &folders.publicDesktop, &folders.programs, &folders.commonPrograms}) {
        BrandShortcutsInFolder(*folder, target, iconPath);
    }
    if (!folders.programs.empty()) {
        BrandShortcutsInFolder(folders.programs + kProgramSubfolder, target, iconPath);
    }
    if (!folders.commonPrograms.empty()) {
        BrandShortcutsInFolder(folders.commonPrograms + kProgramSubfolder, target, iconPath);
    }

    // With the application name ORVEK Service this is ORVEK Service.lnk, which
    // RemoveDuplicateUserShortcut also requires to be the executable's known shortcut name.
    const std::wstring shortcutName = applicationName + L".lnk";
    if (!folders.desktop.empty() && !folders.publicDesktop.empty()) {
        RemoveDuplicateUserShortcut(folders.desktop + L"\\" + shortcutName,
                                    folders.publicDesktop + L"\\" + shortcutName, target, iconPath);
    }
    if (!folders.programs.empty() && !folders.commonPrograms.empty()) {
        RemoveDuplicateUserShortcut(
            folders.programs + kProgramSubfolder + L"\\" + shortcutName,
            folders.commonPrograms + kProgramSubfolder + L"\\" + shortcutName, target, iconPath);
    }
}

void BrandShortcutsInFolder(const std::wstring& folder, const std::wstring& target,
                            const std::wstring& iconPath) {
    if (folder.empty()) {
        return;
    }
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    const UniqueFindHandle owner(search);
    int examined = 0;
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            0) {
            BrandShortcut(folder + L"\\" + entry.cFileName, target, iconPath);
        }
    } while (++examined < kMaxFolderEntries && FindNextFileW(search, &entry));
}

bool BrandShortcut(const std::wstring& shortcutPath, const std::wstring& target,
                   const std::wstring& iconPath) {
    if (!IsPlainFile(iconPath)) {
        return false;
    }
    const ShellLink link = OpenShortcutTo(shortcutPath, target);
    if (!link) {
        return false;
    }
    // Already branded: nothing is written and the shell is not notified.
    if (HasIcon(*link.Get(), iconPath)) {
        return true;
    }
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(link->SetIconLocation(iconPath.c_str(), 0)) || FAILED(link.As(&file)) ||
        !IsPlainFile(shortcutPath) || FAILED(file->Save(shortcutPath.c_str(), TRUE))) {
        return false;
    }
    NotifyShell(SHCNE_UPDATEITEM, shortcutPath);
    return true;
}

bool RemoveDuplicateUserShortcut(const std::wstring& userPath, const std::wstring& commonPath,
                                 const std::wstring& target, const std::wstring& iconPath) {
    // Two spellings of one file must not make a file its own duplicate.
    if (SamePath(userPath, commonPath)) {
        return false;
    }
    // The target's file name must be a known executable, and both shortcuts must carry its
    // shortcut name; for example, ORVEK_Service.exe requires ORVEK Service.lnk on both sides.
    const wchar_t* expectedName = KnownShortcutName(FileNamePart(target));
    if (!expectedName || !EqualIgnoringCase(FileNamePart(userPath), expectedName) ||
        !EqualIgnoringCase(FileNamePart(commonPath), expectedName)) {
        return false;
    }
    {
        // Released before the file is deleted.
        const ShellLink user = OpenShortcutTo(userPath, target);
        const ShellLink common = OpenShortcutTo(commonPath, target);
        // The common copy must already carry the brand icon; the user copy's icon is not checked.
        if (!user || !common || !IsPlainShortcut(*user.Get(), target) ||
            !IsPlainShortcut(*common.Get(), target) || !HasIcon(*common.Get(), iconPath) ||
            !IsPlainFile(userPath)) {
            return false;
        }
    }
    if (!DeleteFileW(userPath.c_str())) {
        return false;
    }
    NotifyShell(SHCNE_DELETE, userPath);
    return true;
}

}  // namespace orvek::host
