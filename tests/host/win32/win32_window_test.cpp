/*
 * Tests Win32Window and ScaledWindowBounds with real windows on the test thread: class, style,
 * placement, hidden start, sizing of the content child, DPI changes, quitting on destroy and how
 * long the class stays registered. Bounds turns RECTs into origin and size that gtest can compare
 * and print. quitPosted drains the thread's queue to learn whether WM_QUIT was posted.
 */
#include "win32_window.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace orvek::host {
namespace {

constexpr wchar_t kClass[] = L"APP_HOST_WIN32_WINDOW";

struct Bounds {
    int x, y, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds boundsOf(const RECT& r) {
    // For example, {10, 10, 1290, 730} gives origin (10, 10) and 1280 x 720.
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Bounds windowBounds(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return boundsOf(r);
}

// gtest finds this PrintTo by argument-dependent lookup and uses it in failure messages.
void PrintTo(const Bounds& b, std::ostream* out) {
    *out << "(" << b.x << ", " << b.y << ") " << b.width << " x " << b.height;
}

bool quitPosted() {
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The whole queue is drained, not just up to WM_QUIT, so the next check starts from an
        // empty queue.
        quit = quit || message.message == WM_QUIT;
    }
    return quit;
}

TEST(ScaledWindowBounds, ScalesOriginAndSizeAndTruncatesTowardZero) {
    const struct {
        unsigned dpi;
        Bounds expected;
    } cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {100, {10, 10, 1333, 750}},  // 10.4, 1333.3 and 750 exactly
    };
    for (const auto& c : cases) {
        // At dpi 100 every value is multiplied by 100/96 and truncated: 10 becomes 10.4, so 10;
        // 1280 becomes 1333.3, so 1333; 720 becomes exactly 750.
        EXPECT_EQ(boundsOf(ScaledWindowBounds({10, 10}, {1280, 720}, c.dpi)), c.expected) << c.dpi;
    }
}

TEST(Win32Window, OpensHiddenAtItsPlaceAndRevealsInTheNormalState) {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"ORVEK Service", {10, 10}, {1280, 720}));
    const HWND handle = window.GetNativeHandle();
    wchar_t className[64] = {};
    wchar_t title[64] = {};
    GetClassNameW(handle, className, 64);
    GetWindowTextW(handle, title, 64);
    EXPECT_STREQ(className, kClass);
    EXPECT_STREQ(title, L"ORVEK Service");
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_EQ(windowBounds(handle), (Bounds{10, 10, 1280, 720}));  // this display is at 96 DPI

    // The first Reveal returns false and the second true, so the result tells whether the window
    // was already shown before the call.
    EXPECT_FALSE(window.Reveal());
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_FALSE(IsIconic(handle));
    EXPECT_FALSE(IsZoomed(handle));
    EXPECT_TRUE(window.Reveal());
}

TEST(Win32Window, ContentFillsTheClientAreaAndFollowsItsSize) {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"ORVEK Service", {10, 10}, {640, 480}));
    // The child starts under the message-only parent so it exists before SetContentWindow moves it
    // into the window.
    const HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                         HWND_MESSAGE, nullptr, nullptr, nullptr);
    window.SetContentWindow(content);
    EXPECT_EQ(GetParent(content), window.GetNativeHandle());

    const auto contentMatchesClientArea = [&] {
        RECT client{};
        RECT child{};
        GetClientRect(window.GetNativeHandle(), &client);
        GetClientRect(content, &child);
        return boundsOf(client) == boundsOf(child);
    };
    EXPECT_TRUE(contentMatchesClientArea());
    // SetWindowPos sends the resize synchronously, so the check can follow at once with no message
    // loop.
    SetWindowPos(window.GetNativeHandle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(contentMatchesClientArea());
}

TEST(Win32Window, TakesTheRectangleSuggestedForANewDpi) {
    Win32Window window;
    ASSERT_TRUE(window.Open(L"ORVEK Service", {10, 10}, {1280, 720}));
    RECT suggested{40, 30, 40 + 1600, 30 + 900};
    // SendMessageW runs the handler before it returns. lParam points at the suggested rectangle,
    // and both its origin and its size must be taken as they are.
    SendMessageW(window.GetNativeHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(windowBounds(window.GetNativeHandle()), (Bounds{40, 30, 1600, 900}));
}

TEST(Win32Window, DestroyingTheWindowEndsTheLoopOnlyWhenAsked) {
    for (const bool quitOnDestroy : {false, true}) {
        // Drains any WM_QUIT left by an earlier pass or test before this pass checks its own.
        quitPosted();
        Win32Window window;
        ASSERT_TRUE(window.Open(L"ORVEK Service", {10, 10}, {320, 200}));
        window.SetQuitOnDestroy(quitOnDestroy);
        DestroyWindow(window.GetNativeHandle());
        // The object notices its native window's destruction and clears its handle.
        EXPECT_EQ(window.GetNativeHandle(), nullptr);
        EXPECT_EQ(quitPosted(), quitOnDestroy);
    }
}

TEST(Win32Window, ClassStaysRegisteredWhileAWindowObjectLives) {
    WNDCLASSW info;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    {
        Win32Window first;
        ASSERT_TRUE(first.Open(L"ORVEK Service", {10, 10}, {320, 200}));
        {
            Win32Window second;
            ASSERT_TRUE(second.Open(L"ORVEK Service", {10, 10}, {320, 200}));
        }
        // The class survives the inner object's destruction because first still lives.
        EXPECT_TRUE(GetClassInfoW(instance, kClass, &info));
        // Opening again replaces the native window; the class is still there.
        ASSERT_TRUE(first.Open(L"ORVEK Service", {10, 10}, {320, 200}));
        EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    }
    // With the last Win32Window gone the class is unregistered, so the lookup fails.
    EXPECT_FALSE(GetClassInfoW(instance, kClass, &info));
}

}  // namespace
}  // namespace orvek::host
