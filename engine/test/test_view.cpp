/*
 * Implements the test view as a child window of kViewClassName, created under the message-only
 * parent. windowProc links each window to its TestView through GWLP_USERDATA and routes messages
 * to handleMessage. requestFrame posts a private message, drawFrame handles it by invalidating the
 * window and reporting visibility, and WM_PAINT fills the window. WM_COPYDATA data is split into a
 * channel and a message and passed to channelMessage_.
 */
#include "test_view.h"

#include <algorithm>

#include "test_engine_protocol.h"

namespace orvek::engine::test {

namespace {

// The private message that requestFrame posts and handleMessage turns into drawFrame.
constexpr UINT kDrawFrameMessage = WM_APP + 2;
constexpr COLORREF kBackground = RGB(0xF0, 0x7A, 0x22);

void registerClass(WNDPROC windowProc) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewClassName;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
}

}  // namespace

// this is passed as the creation parameter so windowProc can store it. window_ is only set once
// CreateWindowExW returns, so messages sent during creation go to DefWindowProcW.
TestView::TestView(int width, int height, FrameDrawn frameDrawn, ChannelMessage channelMessage)
    : frameDrawn_(std::move(frameDrawn)), channelMessage_(std::move(channelMessage)) {
    registerClass(&TestView::windowProc);
    // A child of the message-only parent until the host adopts it.
    window_ =
        CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                        width, height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
}

TestView::~TestView() {
    if (IsWindow(window_)) {
        // The link is cleared first, so messages sent while the window is destroyed no longer
        // reach this object.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void TestView::requestFrame() {
    // Requests made before the loop handles the posted message collapse into one frame.
    if (framePending_) {
        return;
    }
    // The flag holds the result of the post, so a failed post leaves nothing pending and the next
    // request tries again.
    framePending_ = PostMessageW(window_, kDrawFrameMessage, 0, 0);
}

void TestView::drawFrame() {
    // The flag is cleared before the callback, so a request made from within frameDrawn_ posts a
    // new frame.
    framePending_ = false;
    InvalidateRect(window_, nullptr, FALSE);
    // IsWindowVisible is false when the window or any ancestor is hidden, which includes while the
    // view is still under the message-only parent.
    frameDrawn_(IsWindowVisible(window_) != FALSE);
}

void TestView::paint() {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window_, &paint);
    RECT area{};
    GetClientRect(window_, &area);
    // The brush is created for each paint and deleted right after filling.
    const HBRUSH brush = CreateSolidBrush(kBackground);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    DrawTextW(dc, L"ORVEK test engine", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window_, &paint);
}

bool TestView::receive(const COPYDATASTRUCT& data) {
    const auto* bytes = static_cast<const std::uint8_t*>(data.lpData);
    if (!bytes) {
        return false;
    }
    // The first NUL byte ends the channel name, and the rest is the message, which may be empty.
    // For example, "ch\0ab" with cbData 5 gives channel "ch" and a two-byte message.
    const auto* end = bytes + data.cbData;
    const auto* separator = std::find(bytes, end, std::uint8_t{0});
    // Without a NUL byte nothing is forwarded, and WM_COPYDATA answers FALSE.
    if (separator == end) {
        return false;
    }
    channelMessage_(std::string(bytes, separator), ByteBuffer(separator + 1, end),
                    static_cast<std::uintptr_t>(data.dwData));
    return true;
}

LRESULT TestView::handleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case kDrawFrameMessage:
            drawFrame();
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_COPYDATA:
            // TRUE tells the sender that the data was accepted.
            return receive(*reinterpret_cast<const COPYDATASTRUCT*>(lparam)) ? TRUE : FALSE;
        default:
            return DefWindowProcW(window_, message, wparam, lparam);
    }
}

LRESULT CALLBACK TestView::windowProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
    // The CREATESTRUCTW carries the TestView passed to CreateWindowExW. Messages before
    // WM_NCCREATE find no link and get default handling.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->window_) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // The procedure is noexcept, so an exception from a callback is caught here and the message
    // falls back to default handling.
    try {
        return self->handleMessage(message, wparam, lparam);
    } catch (...) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace orvek::engine::test
