/*
 * Unit tests of the tray: the popup menu's items, the notice sent when the menu closes, and
 * TrayIcon's calls to the shell. TrayIcon takes its notify call as a function, so FakeShell
 * records each message and record it gets and answers from a script. The tests then compare the
 * sequence of messages and the fields of each record with expected values.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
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
        // Passing TRUE reads the item at position i, so the vector keeps the menu's order. Each
        // label goes into the 64-character buffer.
        ASSERT_TRUE(GetMenuItemInfoW(menu.get(), i, TRUE, &info));
        // Separators are reduced to {0, ""} so they compare equal to the expected entries whatever
        // their id.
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
    // ShowTrayMenu blocks in the menu's own loop until the menu closes. The timer has no window,
    // so it fires as that loop dispatches it; it must be set before the call and killed after it.
    ShowTrayMenu(handle);
    KillTimer(nullptr, timer);
    bool nullPosted = false;
    MSG message;
    // Only this window's queued messages are drained, and a WM_NULL anywhere among them counts.
    while (PeekMessageW(&message, handle, 0, 0, PM_REMOVE)) {
        nullPosted = nullPosted || message.message == WM_NULL;
    }
    EXPECT_TRUE(nullPosted);
}

// The shell behind the seam: records every call and gives the scripted
// answers in turn, then accepts.
struct FakeShell {
    std::vector<bool> answers;
    std::vector<std::pair<DWORD, NOTIFYICONDATAW>> calls{};

    NotifyIcon notify() {
        // The lambda captures this, so the FakeShell must outlive the TrayIcon holding it; each
        // test keeps both as locals in the same scope.
        return [this](DWORD message, const NOTIFYICONDATAW& record) {
            calls.emplace_back(message, record);
            // Call n, counted from 1, gets answers[n-1], and every call past the script succeeds.
            // For example, answers {false} refuses NIM_ADD and accepts the NIM_MODIFY that
            // follows.
            return calls.size() > answers.size() || answers[calls.size() - 1];
        };
    }
    std::vector<DWORD> messages() const {
        std::vector<DWORD> result;
        for (const auto& call : calls) {
            result.push_back(call.first);
        }
        return result;
    }
};

const HWND kWindow = reinterpret_cast<HWND>(0x5A5A0);
// {5C6967D7-3E85-43B2-9D4A-95A8F737E8D1}
constexpr GUID kIconGuid = {
    0x5C6967D7, 0x3E85, 0x43B2, {0x9D, 0x4A, 0x95, 0xA8, 0xF7, 0x37, 0xE8, 0xD1}};

// These identity fields are checked on every record, balloon records included.
void expectIconOfTheWindow(const NOTIFYICONDATAW& record) {
    EXPECT_EQ(record.cbSize, 976u);
    EXPECT_EQ(record.hWnd, kWindow);
    EXPECT_EQ(record.uID, 1u);
    EXPECT_TRUE(IsEqualGUID(record.guidItem, kIconGuid));
}

// The full record used to add, modify or delete the icon: its identity plus callback, tip and
// empty balloon texts.
void expectIconRecord(const NOTIFYICONDATAW& record) {
    expectIconOfTheWindow(record);
    EXPECT_EQ(record.uFlags, 0x27u);  // message, icon, tip, GUID
    EXPECT_EQ(record.uCallbackMessage, 0xCD59u);
    EXPECT_STREQ(record.szTip, L"ORVEK Service");
    EXPECT_EQ(record.szInfoTitle[0], L'\0');
    EXPECT_EQ(record.szInfo[0], L'\0');
}

TEST(TrayIcon, TellsTheShellAboutTheIconAsItComesAndGoes) {
    const auto add = [](TrayIcon& icon) { icon.Add(kWindow); };
    const struct {
        const char* what;
        std::vector<bool> answers;
        std::vector<std::function<void(TrayIcon&)>> steps;
        std::vector<DWORD> calls;
        bool added;
    } cases[] = {
        {"added", {}, {add}, {NIM_ADD}, true},
        {"left by an earlier run: modified", {false}, {add}, {NIM_ADD, NIM_MODIFY}, true},
        {"refused both ways", {false, false}, {add}, {NIM_ADD, NIM_MODIFY}, false},
        {"refused, tried again later",
         {false, false},
         {add, add},
         {NIM_ADD, NIM_MODIFY, NIM_ADD},
         true},
        {"added once only", {}, {add, add}, {NIM_ADD}, true},
        {"no window", {}, {[](TrayIcon& icon) { icon.Add(nullptr); }}, {}, false},
        {"shell restarted (TaskbarCreated)",
         {},
         {add, [](TrayIcon& icon) { icon.AddAgain(kWindow); }},
         {NIM_ADD, NIM_ADD},
         true},
        {"removed on quit, once",
         {},
         {add, &TrayIcon::Remove, &TrayIcon::Remove},
         {NIM_ADD, NIM_DELETE},
         false},
        {"nothing to remove", {}, {&TrayIcon::Remove}, {}, false},
    };
    // Each case gets a fresh shell and icon, so neither answers nor the added state carry over.
    // Trace of "refused, tried again later": the first add is refused by both NIM_ADD and
    // NIM_MODIFY; on the second add, call three is past the script, so NIM_ADD succeeds and the
    // icon ends added.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeShell shell{c.answers};
        TrayIcon icon(shell.notify());
        for (const auto& step : c.steps) {
            step(icon);
        }
        EXPECT_EQ(shell.messages(), c.calls);
        EXPECT_EQ(icon.IsAdded(), c.added);
        // Every call, including NIM_MODIFY and NIM_DELETE, must carry the same full icon record.
        for (const auto& call : shell.calls) {
            expectIconRecord(call.second);
        }
    }
}

TEST(TrayIcon, BalloonIsAModificationOfTheIconWithTextsCutToTheShellsLimits) {
    // The script accepts the add and the first balloon and refuses the second balloon. The final
    // NIM_DELETE is past the script and is accepted.
    FakeShell shell{{true, true, false}};
    TrayIcon icon(shell.notify());
    icon.Add(kWindow);

    // 512 UTF-8 bytes, 256 characters: the largest title the channel accepts.
    std::string utf8Title;
    for (int i = 0; i < 256; ++i) {
        // Ж takes two bytes in UTF-8, so 256 of them make the 512 checked below.
        utf8Title += "Ж";
    }
    ASSERT_EQ(utf8Title.size(), 512u);
    const std::wstring title = Utf8ToUtf16(utf8Title);
    const std::wstring body(300, L'б');
    EXPECT_TRUE(icon.ShowBalloon(title, body));
    EXPECT_FALSE(icon.ShowBalloon(L"Обновление", L"Готово"));  // the shell refused this one
    icon.Remove();

    ASSERT_EQ(shell.messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_DELETE}));
    // calls[1] is the first, accepted balloon; the refused one is calls[2].
    const NOTIFYICONDATAW& balloon = shell.calls[1].second;
    expectIconOfTheWindow(balloon);
    EXPECT_EQ(balloon.uFlags, 0x30u);  // info, GUID
    // The title is cut from 256 to 63 characters and the body from 300 to 255, one under the sizes
    // of szInfoTitle (64) and szInfo (256), which leaves room for the terminating null.
    EXPECT_EQ(std::wstring(balloon.szInfoTitle), std::wstring(63, L'Ж'));
    EXPECT_EQ(std::wstring(balloon.szInfo), std::wstring(255, L'б'));
    EXPECT_EQ(balloon.dwInfoFlags, 0x81u);  // info icon, quiet time respected
    EXPECT_EQ(balloon.uTimeout, 10000u);
    // The icon's own record kept its flags and carries no balloon.
    expectIconRecord(shell.calls[3].second);
}

}  // namespace
}  // namespace orvek::host
