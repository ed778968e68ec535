#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_conversion.h"
#include "tray_icon.h"
#include "tray_menu_popup.h"
#include "win32_window.h"

namespace orvek::host {
namespace {

TEST(TrayMenu, PopupHasTheItemsInOrder) {
    const auto menu = BuildTrayMenu();
    ASSERT_TRUE(menu);
    using Item = std::pair<UINT, std::wstring>;  // a separator is {0, ""}
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu.get()); ++i) {
        wchar_t text[64] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 64;
        ASSERT_TRUE(GetMenuItemInfoW(menu.get(), i, TRUE, &info));
        items.push_back((info.fType & MFT_SEPARATOR) ? Item{0, L""} : Item{info.wID, text});
    }
    const std::vector<Item> expected{
        {40101, L"Открыть"}, {40102, L"Отправить заявку"}, {40103, L"Удаленная помощь"}, {0, L""},
        {40104, L"Закрыть"},
    };
    EXPECT_EQ(items, expected);
}

TEST(TrayMenu, AfterTheMenuClosesTheWindowGetsAMessageSoTheNextClickOpensItAgain) {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"ORVEK Service", {10, 10}, {320, 200}));
    const HWND handle = window.GetNativeHandle();
    // The menu runs its own loop; a timer inside it closes it as the user would.
    const UINT_PTR timer =
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    ShowTrayMenu(handle);
    KillTimer(nullptr, timer);
    bool nullPosted = false;
    MSG message;
    while (PeekMessageW(&message, handle, 0, 0, PM_REMOVE)) {
        nullPosted = nullPosted || message.message == WM_NULL;
    }
    EXPECT_TRUE(nullPosted);
}

TEST(Balloon, IsACopyOfTheIconWithTheBalloonFieldsAndCutTexts) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof(icon);
    icon.uID = 1;
    icon.uFlags = 0x27;
    icon.uCallbackMessage = 0xCD59;
    wcscpy_s(icon.szTip, L"ORVEK Service");

    // 512 UTF-8 bytes, 256 characters: the largest title the channel accepts.
    std::string utf8Title;
    for (int i = 0; i < 256; ++i) {
        utf8Title += "Ж";
    }
    ASSERT_EQ(utf8Title.size(), 512u);
    const std::wstring title = Utf8ToUtf16(utf8Title);
    const std::wstring body(300, L'б');

    const NOTIFYICONDATAW balloon = BalloonRecord(icon, title, body);
    EXPECT_EQ(std::wstring(balloon.szInfoTitle), std::wstring(63, L'Ж'));
    EXPECT_EQ(std::wstring(balloon.szInfo), std::wstring(255, L'б'));
    EXPECT_EQ(balloon.uFlags, 0x30u);
    EXPECT_EQ(balloon.dwInfoFlags, 0x81u);
    EXPECT_EQ(balloon.uTimeout, 10000u);
    EXPECT_EQ(balloon.uID, 1u);
    EXPECT_EQ(balloon.cbSize, 976u);
    EXPECT_STREQ(balloon.szTip, L"ORVEK Service");
    EXPECT_EQ(icon.uFlags, 0x27u);  // the icon's own record keeps its flags
    EXPECT_EQ(icon.szInfoTitle[0], L'\0');
}

}  // namespace
}  // namespace orvek::host
