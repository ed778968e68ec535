/*
 * Checks that while a PostedDpiChangeDrop exists, a WM_DPICHANGED that arrives through the message
 * queue reaches the window procedure as WM_NULL, while a sent one arrives with its rectangle
 * pointer intact. Once the drop is destroyed, posted changes arrive unchanged. A small top-level
 * window records only these two message kinds in a static vector, and the test dispatches the
 * thread's queue itself before reading that record.
 */
#include "posted_dpi_change_drop.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvek::host {
namespace {

// A window that records the messages of interest that reach it.
class MessageRecorder {
public:
    // Clears the shared record on construction, so each recorder starts empty even though the
    // vector is static.
    MessageRecorder() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ORVEK_TEST_MESSAGE_RECORDER";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
        received.clear();
    }
    ~MessageRecorder() { DestroyWindow(window_); }

    HWND window() const { return window_; }

    struct Received {
        UINT message;
        LPARAM lparam;
    };
    // The vector is static because the window procedure is a plain function with no pointer back
    // to the recorder.
    static inline std::vector<Received> received;

    // Dispatches what is waiting in the queue, as a message loop would.
    static void dispatchQueue() {
        MSG message;
        // Removes every waiting message for any window of this thread, so posted messages have
        // been delivered before the test reads the record.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // A WM_NULL is recorded only when both parameters are zero, so the test expects the drop
        // to produce exactly that; a WM_NULL with other parameters is not recorded.
        if (message == WM_DPICHANGED || (message == WM_NULL && wparam == 0 && lparam == 0)) {
            received.push_back({message, lparam});
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    HWND window_ = nullptr;
};

TEST(PostedDpiChangeDrop, PostedChangesReachTheWindowAsNothingAndSentOnesUntouched) {
    RECT suggested{10, 10, 300, 200};
    const auto sendAndPost = [&](HWND window) {
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144),
                     reinterpret_cast<LPARAM>(&suggested));
        PostMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), 0x10);  // points nowhere
        MessageRecorder::dispatchQueue();
    };
    const auto pointer = reinterpret_cast<LPARAM>(&suggested);

    {
        MessageRecorder recorder;
        std::optional<PostedDpiChangeDrop> drop;
        drop.emplace();
        // The checks below are meaningless unless the drop reports that it took effect.
        ASSERT_TRUE(drop->active());
        sendAndPost(recorder.window());
        // The sent change is listed first because SendMessageW to a window of this thread runs the
        // procedure at once, before the queue is dispatched; the posted one follows as WM_NULL.
        ASSERT_EQ(MessageRecorder::received.size(), 2u);
        EXPECT_EQ(MessageRecorder::received[0].message, UINT(WM_DPICHANGED));
        EXPECT_EQ(MessageRecorder::received[0].lparam, pointer);
        EXPECT_EQ(MessageRecorder::received[1].message, UINT(WM_NULL));

        // Without it, the posted one arrives as posted.
        drop.reset();
        MessageRecorder::received.clear();
        sendAndPost(recorder.window());
        ASSERT_EQ(MessageRecorder::received.size(), 2u);
        EXPECT_EQ(MessageRecorder::received[1].message, UINT(WM_DPICHANGED));
        // The 0x10 comes through unchanged, which shows that nothing else rewrites posted changes.
        EXPECT_EQ(MessageRecorder::received[1].lparam, 0x10);
    }
}

}  // namespace
}  // namespace orvek::host
