/*
 * Loads the built host executable as data and checks the resources it carries: the icon group, the
 * manifest and the version information. The icon group directory is read by hand through a packed
 * struct that matches its layout in the file, and the version strings are looked up through a
 * small helper.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host_install.h"

namespace orvek::host::testing {
namespace {

#pragma pack(push, 2)
// Packed to 2 bytes so that the 14-byte entries follow each other, and the 6-byte group header,
// without padding.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Returns an empty string when the name is missing from the string table, so a missing field fails
// its comparison instead of crashing the test.
std::wstring versionText(const std::vector<BYTE>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return {};
    }
    // The returned pointer points into info, so the text is copied into the result.
    return std::wstring(value);
}

TEST(Resources, ExecutableCarriesItsIconsManifestAndVersion) {
    const std::wstring exe = builtHost().wstring();
    // Loading the file as a data file and image resource maps it without running or resolving it.
    const HMODULE module = LoadLibraryExW(
        exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

    const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto* header = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
    // The group header holds a reserved word, a type word and a count word, so the count is the
    // third WORD and the entries start right after it.
    const WORD count = header[2];
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 3);
    std::multiset<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        // In the icon format, a width byte of 0 stands for 256 pixels.
        sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bitCount, 32) << "image " << i;
    }
    // A multiset is used, so a duplicated size would show up as an extra element.
    EXPECT_EQ(sizes, (std::multiset<int>{16, 20, 24, 32, 40, 48, 64, 96, 128, 256}));

    const HRSRC manifestResource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifestResource, nullptr);
    // The manifest is not null-terminated, so its length comes from SizeofResource.
    const std::string manifest(
        static_cast<const char*>(LockResource(LoadResource(module, manifestResource))),
        SizeofResource(module, manifestResource));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    // The module is freed only after the manifest text has been copied into the string; the
    // version checks below read the file again by its path.
    FreeLibrary(module);

    std::vector<BYTE> info(GetFileVersionInfoSizeW(exe.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The fixed version keeps major.minor in the high DWORD and build.revision in the low one,
    // each packed as high word and low word.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));    // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(29, 28));  // .28.29
    EXPECT_EQ(versionText(info, L"FileVersion"), L"1.0.28+29");
    EXPECT_EQ(versionText(info, L"ProductVersion"), L"1.0.28+29");
    EXPECT_EQ(versionText(info, L"FileDescription"), L"ORVEK Service");
    EXPECT_EQ(versionText(info, L"ProductName"), L"ORVEK Service");
    EXPECT_EQ(versionText(info, L"InternalName"), L"ORVEK_Service");
    EXPECT_EQ(versionText(info, L"OriginalFilename"), L"ORVEK_Service.exe");
}

}  // namespace
}  // namespace orvek::host::testing
