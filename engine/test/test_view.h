#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "standard_method_codec.h"
#include "view.h"

namespace orvek::engine::test {

// The test engine's surface: a plain child window, created detached until
// the host makes it the content of its main window. It draws a frame when
// asked and passes the test's channel messages (WM_COPYDATA) on.
class TestView final : public View {
public:
    using FrameDrawn = std::function<void(bool shown)>;
    using ChannelMessage =
        std::function<void(const std::string& channel, ByteBuffer message, std::uintptr_t tag)>;

    TestView(int width, int height, FrameDrawn frameDrawn, ChannelMessage channelMessage);
    ~TestView() override;
    TestView(const TestView&) = delete;
    TestView& operator=(const TestView&) = delete;

    NativeWindowHandle nativeWindow() const override { return window_; }

    // Draws a frame soon, from the message loop. Frames are drawn whether or
    // not the window is visible, as a real engine renders off screen.
    void requestFrame();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept;
    LRESULT handleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void drawFrame();
    void paint();
    bool receive(const COPYDATASTRUCT& data);

    HWND window_ = nullptr;
    bool framePending_ = false;
    FrameDrawn frameDrawn_;
    ChannelMessage channelMessage_;
};

}  // namespace orvek::engine::test
