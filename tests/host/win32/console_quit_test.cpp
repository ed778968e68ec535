#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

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

TEST(ConsoleQuit, AsksTheWindowToQuitAndLeavesTheEndToTheMainThread) {
    const struct {
        const char* what;
        DWORD event;
        ConsoleQuitEnd end;
    } cases[] = {
        {"Ctrl+C", CTRL_C_EVENT, ConsoleQuitEnd::handlerReturns},
        {"Ctrl+Break", CTRL_BREAK_EVENT, ConsoleQuitEnd::handlerReturns},
        // Windows would end the process as soon as the handler returns.
        {"console closed", CTRL_CLOSE_EVENT, ConsoleQuitEnd::mainThreadEnds},
        {"logoff", CTRL_LOGOFF_EVENT, ConsoleQuitEnd::mainThreadEnds},
        {"shutdown", CTRL_SHUTDOWN_EVENT, ConsoleQuitEnd::mainThreadEnds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuitCounter counter;
        InstallConsoleQuit(counter.window());
        // Windows runs the handler on a thread of its own.
        auto handled = std::async(std::launch::async, QuitFromConsole, c.event);
        EXPECT_TRUE(waitUntil([] { return QuitCounter::requests == 1; }));
        if (c.end == ConsoleQuitEnd::mainThreadEnds) {
            waitUntil([] { return false; }, 300);  // the main thread's orderly end
            EXPECT_EQ(handled.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
            ConsoleQuitFinished();
        }
        ASSERT_EQ(handled.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        EXPECT_EQ(handled.get(), c.end);
    }
}

TEST(ConsoleQuit, WhenTheOrderlyEndDoesNotComeTheHandlerEndsTheProcessAndTheMainThreadNever) {
    QuitCounter counter;
    InstallConsoleQuit(counter.window());
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(QuitFromConsole(CTRL_CLOSE_EVENT), ConsoleQuitEnd::handlerEnds);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 3900u);
    EXPECT_LT(waited, 5000u);  // before Windows ends the process

    // The main thread finishing late must not end the process a second time.
    // Left blocked: the test program's exit ends it.
    const auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread([returned] {
        ConsoleQuitFinished();
        *returned = true;
    }).detach();
    Sleep(300);
    EXPECT_FALSE(*returned);
}

}  // namespace
}  // namespace orvek::host
