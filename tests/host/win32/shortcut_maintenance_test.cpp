/*
 * Tests shortcut maintenance against a temporary folder tree that holds an install folder and the
 * desktop and Start menu folders of one user and of all users. The fixture writes the executable,
 * a second program and the brand icon file, creates the four folders, and builds two sets of
 * shortcut fields: one pointing at the host with some other icon, and one with the brand icon.
 * maintain() runs MaintainShortcutsFor over all four folders. Tests then inspect the shortcut
 * files to see whether the brand icon is set, whether bytes and write times stayed the same, and
 * whether user copies of all-users shortcuts were deleted.
 */
#include "shortcut_maintenance.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>

#include "flagged_shell_link.h"
#include "host_install.h"
#include "paths.h"
#include "shell_link.h"
#include "shortcut_file.h"
#include "temp_folder.h"
#include "text_conversion.h"

namespace orvek::host::testing {
namespace {

namespace fs = std::filesystem;
using Microsoft::WRL::ComPtr;

// Both halves of the time must match, so after backdate any rewrite shows up as a changed time,
// even when the bytes are equal.
bool sameTime(const FILETIME& a, const FILETIME& b) {
    return CompareFileTime(&a, &b) == 0;
}

// An installed host (the executable needs only to be a file here), its brand
// icon, and empty desktops and Start menus of a user and of all users.
class ShortcutMaintenance : public ::testing::Test {
protected:
    // Shortcuts are read and written through shell link objects, so COM is initialised for each
    // test, and TearDown balances it.
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        useExecutable(L"ORVEK_Service.exe");
        // A second program in the install folder serves both as another target and as the icon
        // that is not the brand icon.
        writeFile(install() / L"Other.exe");
        // All four folders live under the temporary root, so nothing touches the real desktop or
        // Start menu.
        folders_ = {root_.file(L"Desktop"), root_.file(L"Public\\Desktop"),
                    root_.file(L"Start Menu\\Programs"),
                    root_.file(L"ProgramData\\Start Menu\\Programs")};
        for (const auto* folder : {&folders_.desktop, &folders_.publicDesktop, &folders_.programs,
                                   &folders_.commonPrograms}) {
            // Each folder gets a subfolder, so tests can place shortcuts one level down, the way
            // Start menu program groups are laid out.
            fs::create_directories(fs::path(*folder) / L"ORVEK");
        }
    }
    void TearDown() override { CoUninitialize(); }

    fs::path install() const { return root_.path() / L"Program Files" / L"ORVEK"; }
    std::wstring target() const { return (install() / executable_).wstring(); }
    std::wstring icon() const { return (install() / kBrandIconFile).wstring(); }

    // Switching the name also rewrites the files, so target() and icon() always point at files
    // that exist.
    void useExecutable(const std::wstring& name) {
        executable_ = name;
        writeFile(install() / name);
        writeFile(install() / kBrandIconFile, "icon");
    }

    // A plain shortcut to the host with some other icon.
    ShortcutFields plain() const {
        // Uses index 2 in another file, so it differs from the brand icon in both path and index.
        ShortcutFields fields;
        fields.target = target();
        fields.workingFolder = install().wstring();
        fields.iconPath = (install() / L"Other.exe").wstring();
        fields.iconIndex = 2;
        return fields;
    }
    ShortcutFields branded() const {
        // Only the icon differs from plain(), so a user copy built from plain() and an all-users
        // copy built from this differ in their icon alone.
        auto fields = plain();
        fields.iconPath = icon();
        fields.iconIndex = 0;
        return fields;
    }

    void maintain() { MaintainShortcutsFor(target(), folders_, L"ORVEK Service", kBrandIconFile); }

    bool hasBrandIcon(const std::wstring& shortcut) const {
        const auto location = shortcutIcon(shortcut);
        // Branded means index 0 in the brand icon file; comparing with SamePath makes differences
        // of case and spelling in the stored path irrelevant.
        return location.index == 0 && SamePath(location.path, icon());
    }

    TempFolder root_;
    std::wstring executable_;
    ShortcutFolders folders_;
};

// The shortcuts have different names and subfolders, yet all of them are branded, so recognition
// goes by target and not by file name; the shortcut to the other program must keep its exact
// bytes.
TEST_F(ShortcutMaintenance, BrandsShortcutsToTheHostOnceAndLeavesOthersAlone) {
    const std::wstring shortcuts[] = {
        folders_.desktop + L"\\ORVEK Service.lnk",
        folders_.publicDesktop + L"\\Сервис.lnk",
        folders_.programs + L"\\ORVEK\\ORVEK.lnk",
        folders_.commonPrograms + L"\\ORVEK\\ORVEK Service.lnk",
    };
    for (const auto& shortcut : shortcuts) {
        writeShortcut(shortcut, plain());
    }
    auto other = plain();
    other.target = (install() / L"Other.exe").wstring();
    const std::wstring otherShortcut = folders_.desktop + L"\\ORVEK Service Other.lnk";
    writeShortcut(otherShortcut, other);
    const std::string otherBytes = readFile(otherShortcut);

    maintain();
    std::vector<std::string> bytes;
    std::vector<FILETIME> written;
    for (const auto& shortcut : shortcuts) {
        EXPECT_TRUE(hasBrandIcon(shortcut)) << Utf16ToUtf8(shortcut);
        bytes.push_back(readFile(shortcut));
        // The time that backdate leaves on each file is kept, so a rewrite during the second run,
        // which would stamp a new time, is detected.
        written.push_back(backdate(shortcut));
    }
    EXPECT_EQ(readFile(otherShortcut), otherBytes);

    maintain();  // a second start finds them branded and writes nothing
    for (std::size_t i = 0; i < std::size(shortcuts); ++i) {
        EXPECT_EQ(readFile(shortcuts[i]), bytes[i]) << Utf16ToUtf8(shortcuts[i]);
        EXPECT_TRUE(sameTime(lastWrite(shortcuts[i]), written[i])) << Utf16ToUtf8(shortcuts[i]);
    }
}

TEST_F(ShortcutMaintenance, RecognisesATargetWrittenWithAnEnvironmentVariable) {
    // The variable names the install folder, so the expanded target is the host executable.
    SetEnvironmentVariableW(L"ORVEK_TEST_INSTALL", install().c_str());
    const std::wstring shortcut = folders_.desktop + L"\\ORVEK Service.lnk";
    // The target is stored unexpanded in the file, so maintenance has to expand it before it can
    // compare.
    writeShortcutWithRawTarget(shortcut, "%ORVEK_TEST_INSTALL%\\ORVEK_Service.exe");
    maintain();
    EXPECT_TRUE(hasBrandIcon(shortcut));
    SetEnvironmentVariableW(L"ORVEK_TEST_INSTALL", nullptr);
}

// Without the icon file there is neither branding nor duplicate removal, even though a branded
// all-users copy exists beside the user one.
TEST_F(ShortcutMaintenance, WithoutTheBrandIconFileNothingChanges) {
    fs::remove(icon());
    const std::wstring shortcut = folders_.desktop + L"\\ORVEK Service.lnk";
    const std::wstring common = folders_.publicDesktop + L"\\ORVEK Service.lnk";
    writeShortcut(shortcut, plain());
    writeShortcut(common, branded());
    const std::string before = readFile(shortcut);
    maintain();
    EXPECT_TRUE(fs::exists(shortcut));  // not taken for a duplicate either
    EXPECT_EQ(readFile(shortcut), before);
}

// A plain user copy beside a branded all-users copy of the same name is deleted, on the desktop
// and in the Start menu alike, and the all-users copy stays branded.
TEST_F(ShortcutMaintenance, RemovesTheUsersCopyOfTheSameShortcutForAllUsers) {
    const std::pair<std::wstring, std::wstring> pairs[] = {
        {folders_.desktop + L"\\ORVEK Service.lnk",
         folders_.publicDesktop + L"\\ORVEK Service.lnk"},
        {folders_.programs + L"\\ORVEK\\ORVEK Service.lnk",
         folders_.commonPrograms + L"\\ORVEK\\ORVEK Service.lnk"},
    };
    for (const auto& [user, common] : pairs) {
        writeShortcut(user, plain());
        writeShortcut(common, branded());
    }
    maintain();
    for (const auto& [user, common] : pairs) {
        EXPECT_FALSE(fs::exists(user)) << Utf16ToUtf8(user);
        EXPECT_TRUE(hasBrandIcon(common)) << Utf16ToUtf8(common);
    }
}

// Calls IsPlainShortcut on link objects directly; any one extra makes the shortcut not plain,
// whether arguments, a hotkey, a show command other than normal, the run-as flag, or a working
// folder other than the install folder.
TEST_F(ShortcutMaintenance, OnlyAShortcutWithoutExtrasIsPlain) {
    // In memory: the link object of this test system keeps neither the show
    // command nor the administrator flag in the file.
    const auto link = [&](void (*change)(IShellLinkW&, const fs::path& install)) {
        ComPtr<IShellLinkW> made;
        EXPECT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made))));
        made->SetPath(target().c_str());
        made->SetWorkingDirectory(install().c_str());
        // Every case starts from a normal show command and the install folder as working folder,
        // which, together with the target, is the plain baseline.
        made->SetShowCmd(SW_SHOWNORMAL);
        change(*made.Get(), install());
        return made;
    };
    const auto unchanged = [](IShellLinkW&, const fs::path&) {};
    const struct {
        const char* shortcut;
        ComPtr<IShellLinkW> link;
        bool plain;
    } cases[] = {
        {"plain", link(unchanged), true},
        {"arguments", link([](IShellLinkW& l, const fs::path&) { l.SetArguments(L"-x"); }), false},
        {"hotkey",
         link([](IShellLinkW& l, const fs::path&) { l.SetHotkey(MAKEWORD('O', HOTKEYF_CONTROL)); }),
         false},
        {"minimised",
         link([](IShellLinkW& l, const fs::path&) { l.SetShowCmd(SW_SHOWMINNOACTIVE); }), false},
        {"maximised", link([](IShellLinkW& l, const fs::path&) { l.SetShowCmd(SW_SHOWMAXIMIZED); }),
         false},
        {"administrator", withDataFlags(link(unchanged), SLDF_RUNAS_USER), false},
        {"other working folder", link([](IShellLinkW& l, const fs::path& install) {
             // The parent of the install folder exists, yet it still differs from the expected
             // working folder.
             l.SetWorkingDirectory(install.parent_path().c_str());
         }),
         false},
        {"no working folder",
         link([](IShellLinkW& l, const fs::path&) { l.SetWorkingDirectory(L""); }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainShortcut(*c.link.Get(), target()), c.plain) << c.shortcut;
    }
}

// Each case differs from the all-users copy in one field besides the icon, and any such difference
// must keep the user copy.
TEST_F(ShortcutMaintenance, KeepsAUserCopyThatDiffers) {
    const std::wstring user = folders_.desktop + L"\\ORVEK Service.lnk";
    const std::wstring common = folders_.publicDesktop + L"\\ORVEK Service.lnk";
    const struct {
        const char* difference;
        void (*change)(ShortcutFields&, const fs::path& install);
    } cases[] = {
        {"arguments", [](ShortcutFields& s, const fs::path&) { s.arguments = L"--hidden"; }},
        {"hotkey",
         [](ShortcutFields& s, const fs::path&) { s.hotkey = MAKEWORD('O', HOTKEYF_CONTROL); }},
        {"working folder",
         [](ShortcutFields& s, const fs::path& install) {
             s.workingFolder = install.parent_path().wstring();
         }},
        {"no working folder", [](ShortcutFields& s, const fs::path&) { s.workingFolder.clear(); }},
        {"target", [](ShortcutFields& s,
                      const fs::path& install) { s.target = (install / L"Other.exe").wstring(); }},
    };
    for (const auto& c : cases) {
        auto fields = branded();
        c.change(fields, install());
        writeShortcut(user, fields);
        // Both files are rewritten in every round, so each case starts from the same pair no
        // matter what maintenance did in the round before.
        writeShortcut(common, branded());
        maintain();
        EXPECT_TRUE(fs::exists(user)) << c.difference;
    }
}

// A duplicate is removed only when the all-users copy carries the brand icon, and passing the same
// path twice must never delete the file.
TEST_F(ShortcutMaintenance, KeepsTheUsersCopyWhileTheAllUsersOneIsNotBranded) {
    const std::wstring user = folders_.desktop + L"\\ORVEK Service.lnk";
    const std::wstring common = folders_.publicDesktop + L"\\ORVEK Service.lnk";
    writeShortcut(user, plain());
    writeShortcut(common, plain());
    EXPECT_FALSE(RemoveDuplicateUserShortcut(user, common, target(), icon()));
    EXPECT_TRUE(fs::exists(user));
    EXPECT_FALSE(RemoveDuplicateUserShortcut(user, user, target(), icon()));  // one file
    EXPECT_TRUE(fs::exists(user));
}

// After switching to an executable name that maintenance does not know, shortcuts to it are still
// branded, but the user copy of an all-users shortcut is kept.
TEST_F(ShortcutMaintenance, BrandsButNeverRemovesForAnUnknownExecutable) {
    useExecutable(L"orvek_client.exe");
    const std::wstring user = folders_.desktop + L"\\ORVEK Service.lnk";
    const std::wstring common = folders_.publicDesktop + L"\\ORVEK Service.lnk";
    writeShortcut(user, plain());
    writeShortcut(common, branded());
    maintain();
    EXPECT_TRUE(fs::exists(user));
    EXPECT_TRUE(hasBrandIcon(user));
}

TEST_F(ShortcutMaintenance, ExaminesOnlyTheFirst512EntriesOfAFolder) {
    // 520 entries, a few of them folders (which count as entries), the rest
    // branded shortcuts. The last 16 in the order the file system lists them
    // are then made unbranded: only the 8 within the first 512 get the icon.
    const fs::path folder = folders_.desktop;
    const fs::path brandedFile = root_.path() / L"branded.lnk";
    writeShortcut(brandedFile.wstring(), branded());
    // Every hundredth index from 0 to 500 becomes a folder, giving six folders among the 520
    // entries.
    for (int i = 0; i < 520; ++i) {
        const fs::path entry = folder / (std::to_wstring(i) + L".lnk");
        if (i % 100 == 0) {
            fs::create_directory(entry);
        } else {
            fs::copy_file(brandedFile, entry);
        }
    }
    std::vector<fs::path> listed;
    WIN32_FIND_DATAW data;
    // The order is read back from the file system's own listing instead of being assumed from the
    // numbered names.
    const HANDLE search = FindFirstFileW((folder / L"*.lnk").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        listed.push_back(folder / data.cFileName);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    ASSERT_EQ(listed.size(), 520u);

    std::vector<fs::path> withinLimit;
    std::vector<fs::path> beyondLimit;
    // Entries 504 to 519 are the last 16, and those at positions below 512 fall within the limit.
    for (std::size_t i = 504; i < listed.size(); ++i) {
        // Folders among them are skipped, so each side may hold fewer than 8 shortcuts; the
        // asserts below only need both sides to be non-empty.
        if (fs::is_directory(listed[i])) {
            continue;
        }
        writeShortcut(listed[i].wstring(), plain());
        (i < 512 ? withinLimit : beyondLimit).push_back(listed[i]);
    }
    ASSERT_FALSE(withinLimit.empty());
    ASSERT_FALSE(beyondLimit.empty());

    // Calls the pass for a single folder directly, with the target and icon path, instead of
    // running the whole maintenance.
    BrandShortcutsInFolder(folders_.desktop, target(), icon());
    for (const auto& shortcut : withinLimit) {
        EXPECT_TRUE(hasBrandIcon(shortcut.wstring())) << Utf16ToUtf8(shortcut.wstring());
    }
    for (const auto& shortcut : beyondLimit) {
        EXPECT_FALSE(hasBrandIcon(shortcut.wstring())) << Utf16ToUtf8(shortcut.wstring());
    }
}

}  // namespace
}  // namespace orvek::host::testing
