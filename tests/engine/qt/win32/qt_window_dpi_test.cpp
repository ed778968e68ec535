// The host's message handling with the Qt engine's loop, under Wine: the
// system's DPI changes reach Qt's own top-level windows (the computer
// information dialog), and changes posted from elsewhere reach no window.
#include <windows.h>

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include "engine.h"
#include "posted_dpi_change_drop.h"
#include "win32_window.h"

namespace orvek::host {
namespace {

struct Bounds {
    int x, y, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

void PrintTo(const Bounds& b, std::ostream* out) {
    *out << "(" << b.x << ", " << b.y << ") " << b.width << " x " << b.height;
}

Bounds windowBounds(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

engine::EngineRuntime* runtime = nullptr;

// Runs the engine's loop, as the host does, with the steps in it, then the
// last step a moment later (Qt's quit closes its windows).
void runInLoop(std::function<void()> steps, std::function<void()> last) {
    QTimer::singleShot(0, [steps = std::move(steps), last = std::move(last)] {
        steps();
        QTimer::singleShot(300, [last] {
            last();
            PostQuitMessage(0);
        });
    });
    runtime->runMessageLoop();
}

TEST(QtWindowDpi, ASentChangeReachesQtAndPostedOnesReachNoWindow) {
    const PostedDpiChangeDrop drop;
    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("Сведения о компьютере"));
    dialog.setGeometry(100, 100, 400, 300);
    dialog.show();
    const auto qtWindow = reinterpret_cast<HWND>(dialog.winId());
    Win32Window hostWindow;
    ASSERT_TRUE(hostWindow.Open(L"ORVEK Service", {10, 10}, {320, 200}));

    RECT suggested{200, 150, 200 + 600, 150 + 450};
    Bounds afterChange{};
    Bounds afterPosted{};
    runInLoop(
        [&] {
            // As the system does when the window moves to a monitor of 144 DPI.
            SendMessageW(qtWindow, WM_DPICHANGED, MAKEWPARAM(144, 144),
                         reinterpret_cast<LPARAM>(&suggested));
            afterChange = windowBounds(qtWindow);
            // From another process: the pointer means nothing here.
            PostMessageW(qtWindow, WM_DPICHANGED, MAKEWPARAM(96, 96), 0x10);
            PostMessageW(hostWindow.GetNativeHandle(), WM_DPICHANGED, MAKEWPARAM(96, 96), 0x10);
        },
        [&] { afterPosted = windowBounds(qtWindow); });
    // Qt took the suggested bounds; the posted changes, which would have
    // crashed either window, moved nothing.
    EXPECT_EQ(afterChange, (Bounds{200, 150, 600, 450}));
    EXPECT_EQ(afterPosted, afterChange);
}

}  // namespace
}  // namespace orvek::host

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // The application object and the loop, as the host makes them.
    auto engineRuntime = orvek::engine::startEngineRuntime();
    orvek::host::runtime = engineRuntime.get();
    return RUN_ALL_TESTS();
}
