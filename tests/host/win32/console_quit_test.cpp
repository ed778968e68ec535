#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "console.h"
#include "wait.h"

namespace orvek::host {
namespace {

using testing::waitUntil;

constexpr UINT kQuitRequest = 0xCD5A;

// Stands in for the host's main window: counts the quit requests it gets.
class QuitCounter {
public:
    QuitCounter() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ORVEK_TEST_QUIT_COUNTER";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
        requests = 0;
    }
    ~QuitCounter() { DestroyWindow(window_); }

    HWND window() const { return window_; }
    static inline int requests = 0;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == kQuitRequest) {
            ++requests;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    HWND window_ = nullptr;
};

TEST(ConsoleQuit, AsksTheWindowToQuitAndWaitsForTheEndWhereWindowsWouldNot) {
    const struct {
        const char* what;
        DWORD event;
        bool waits;  // Windows ends the process when the handler returns
    } cases[] = {
        {"Ctrl+C", CTRL_C_EVENT, false},
        {"Ctrl+Break", CTRL_BREAK_EVENT, false},
        {"console closed", CTRL_CLOSE_EVENT, true},
        {"logoff", CTRL_LOGOFF_EVENT, true},
        {"shutdown", CTRL_SHUTDOWN_EVENT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuitCounter counter;
        InstallConsoleQuit(counter.window());
        // Windows runs the handler on a thread of its own.
        auto handled = std::async(std::launch::async, QuitFromConsole, c.event);
        EXPECT_TRUE(waitUntil([] { return QuitCounter::requests == 1; }));
        if (c.waits) {
            waitUntil([] { return false; }, 300);  // the main thread's orderly end
            EXPECT_EQ(handled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
            ConsoleQuitFinished();
        }
        EXPECT_EQ(handled.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        EXPECT_TRUE(handled.get());
    }
}

TEST(ConsoleQuit, ClosingGivesUpWaitingBeforeWindowsEndsTheProcess) {
    QuitCounter counter;
    InstallConsoleQuit(counter.window());
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(QuitFromConsole(CTRL_CLOSE_EVENT));  // nobody finishes
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 3900u);
    EXPECT_LT(waited, 5000u);
}

}  // namespace
}  // namespace orvek::host
