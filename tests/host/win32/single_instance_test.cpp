/*
 * Starts the built host twice and checks the single-instance handover. The second start must log
 * "start" and "existing instance detected" and exit with code 0. Only when the running window
 * belongs to the host started from the same executable path is that hidden window made visible
 * again. Each test owns its first instance through HiddenFirstInstance, which waits for the window
 * and then hides it, so a later show can be seen.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "host_install.h"
#include "host_process.h"
#include "shown_host.h"
#include "wait.h"

namespace orvek::host::testing {
namespace {

// The whole startup log of a start that handed over; comparing for equality also shows that
// nothing else was logged.
const std::vector<std::string> kHandedOver{"start", "existing instance detected"};

std::wstring lowerCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// A first instance whose window the user has closed (hidden).
struct HiddenFirstInstance : ShownHost {
    // EXPECTs rather than ASSERTs, so a failed wait or hide is reported while the test body still
    // runs against this instance.
    HiddenFirstInstance() {
        EXPECT_TRUE(waitShown());
        EXPECT_TRUE(hide());
    }
};

TEST(SingleInstance, SecondStartShowsTheRunningWindowAndEnds) {
    const struct {
        const char* how;
        bool retitled;  // the running window carries the older title
        bool lowerCasePath;
    } cases[] = {
        {"same path", false, false},
        {"path in other letter case", false, true},
        {"older window title", true, false},
    };
    // A fresh first instance per case, so a window shown by one case cannot make the next case
    // pass.
    for (const auto& c : cases) {
        HiddenFirstInstance first;
        if (c.retitled) {
            // With the title changed, the second start still has to find and show this window.
            SetWindowTextW(first.window, L"windows_client");
        }
        const std::wstring path =
            c.lowerCasePath ? lowerCase(first.install.executable()) : first.install.executable();
        HostProcess second(path);
        EXPECT_EQ(second.waitForExit(), 0u) << c.how;
        EXPECT_EQ(second.logTexts(), kHandedOver) << c.how;
        EXPECT_TRUE(second.events().empty()) << c.how;  // no engine, no window
        // The first process handles the request on its own schedule, so visibility is polled for
        // rather than read once.
        EXPECT_TRUE(waitUntil([&] { return isVisible(first.window); })) << c.how;
        EXPECT_TRUE(first.host.running()) << c.how;
    }
}

TEST(SingleInstance, ACopyInAnotherFolderIsNotTaken) {
    HiddenFirstInstance first;
    HostInstall otherCopy;
    HostProcess second(otherCopy.executable());
    EXPECT_EQ(second.waitForExit(), 0u);
    EXPECT_EQ(second.logTexts(), kHandedOver);
    // A fixed wait, because no condition can signal that a show request will never arrive.
    Sleep(500);
    EXPECT_FALSE(isVisible(first.window));
}

// Another program's window with the host's class and title, while the mutex
// exists: the second start must not take it for the host.
LRESULT CALLBACK recordShowRequest(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kShowRequest) {
        SetPropW(window, L"showRequested", reinterpret_cast<HANDLE>(1));
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(SingleInstance, AWindowOfAnotherProgramIsNotTaken) {
    // Holding this mutex makes the started host take the existing-instance path, as the
    // kHandedOver check below confirms.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\ORVEK_Service_Single_Instance");
    ASSERT_NE(mutex, nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = recordShowRequest;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kHostWindowClass;
    RegisterClassW(&windowClass);
    const HWND impostor =
        CreateWindowExW(0, kHostWindowClass, L"ORVEK Service", WS_OVERLAPPED, 0, 0, 100, 100,
                        nullptr, nullptr, windowClass.hInstance, nullptr);

    HostInstall install;
    HostProcess host(install.executable());
    EXPECT_EQ(host.waitForExit(), 0u);
    EXPECT_EQ(host.logTexts(), kHandedOver);
    waitUntil([] { return false; }, 300);  // deliver anything that was posted
    EXPECT_EQ(GetPropW(impostor, L"showRequested"), nullptr);

    // Window properties have to be removed before the window is destroyed.
    RemovePropW(impostor, L"showRequested");
    DestroyWindow(impostor);
    UnregisterClassW(kHostWindowClass, windowClass.hInstance);
    CloseHandle(mutex);
}

}  // namespace
}  // namespace orvek::host::testing
