/*
 * Drives a running host's main window from outside by posting the messages that the shell, the
 * tray and other processes would send, then checks what becomes visible, which calls reach the
 * application and how the process ends. The ShownHostTest base supplies host(), window(), hide()
 * and comesBack(), and the helpers here only read state from the host process. Messages are
 * posted, not sent, so each effect is watched for by polling with waitUntil instead of being
 * checked when the call returns.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <random>

#include "host_process.h"
#include "shown_host.h"
#include "wait.h"

namespace orvek::host::testing {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodCall;

// Adds two polling helpers to the shown-host fixture, and neither of them sends the host anything.
class MainWindow : public ShownHostTest {
protected:
    // Waits for the host's next call to the application.
    std::optional<MethodCall> nextCall(std::size_t seen) {
        // Stays empty until the poll sees at least seen+1 calls; if waitUntil gives up, the empty
        // optional tells the caller that no new call came.
        std::optional<MethodCall> call;
        waitUntil([&] {
            const auto calls = host().receivedCalls();
            if (calls.size() > seen) {
                // Index seen is the first call not yet looked at: with seen = 1 and three calls
                // recorded, the second call is taken.
                call = calls[seen];
            }
            return call.has_value();
        });
        return call;
    }

    // The window with the keyboard focus in the host's window thread.
    HWND focusedWindow() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        // If GetGUIThreadInfo fails, hwndFocus keeps the null from the zero initialisation, and
        // the caller's comparison with the engine view fails.
        GetGUIThreadInfo(GetWindowThreadProcessId(window(), nullptr), &info);
        return info.hwndFocus;
    }
};

// Each case hides the window by a different route, and each time the host must still be running
// and the show request must bring the window back, so hiding never ends the process.
TEST_F(MainWindow, ClosingAndMinimisingHideAndTheShowRequestBringsItBack) {
    const struct {
        const char* action;
        UINT message;
        WPARAM wparam;
    } cases[] = {
        {"close", WM_CLOSE, 0},
        {"minimise from the system menu", WM_SYSCOMMAND, SC_MINIMIZE},
        {"minimised size", WM_SIZE, SIZE_MINIMIZED},
    };
    for (const auto& c : cases) {
        PostMessageW(window(), c.message, c.wparam, 0);
        EXPECT_TRUE(waitUntil([&] { return !isVisible(window()); })) << c.action;
        EXPECT_TRUE(host().running()) << c.action;
        PostMessageW(window(), kShowRequest, 0, 0);
        EXPECT_TRUE(comesBack()) << c.action;
        // Keys go to the application, not to the frame around it.
        EXPECT_TRUE(waitUntil([&] { return focusedWindow() == host().engineView(); })) << c.action;
    }
}

TEST_F(MainWindow, TrayClicksBringTheHiddenWindowBack) {
    // Each of the three tray events, posted while the window is hidden, must show it again; the
    // check after the loop proves that none of them reached the application as a call.
    for (const UINT event : {UINT{WM_LBUTTONUP}, UINT{NIN_SELECT}, UINT{NIN_KEYSELECT}}) {
        hide();
        PostMessageW(window(), kTrayCallback, 1, event);
        EXPECT_TRUE(comesBack()) << event;
    }
    EXPECT_TRUE(host().receivedCalls().empty());
}

TEST_F(MainWindow, BalloonEventsReachTheApplication) {
    PostMessageW(window(), kTrayCallback, 1, NIN_BALLOONSHOW);
    auto call = nextCall(0);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "updateNotificationEvent");
    EXPECT_EQ(call->argument, EncodableValue(EncodableMap{{"phase", "shown"}}));

    hide();
    PostMessageW(window(), kTrayCallback, 1, NIN_BALLOONUSERCLICK);
    // nextCall(1) reads the second call, so a second call caused by the shown event would be read
    // here and fail the phase check.
    call = nextCall(1);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->argument, EncodableValue(EncodableMap{{"phase", "clicked"}}));
    EXPECT_TRUE(comesBack());
}

// Command 40101 only shows the window, while the others show it and then send their command name
// as a plain string.
TEST_F(MainWindow, TrayMenuCommandsShowTheWindowThenTellTheApplication) {
    const struct {
        WPARAM id;
        const char* command;  // null: nothing is sent
    } cases[] = {{40102, "request"}, {40103, "support"}, {40101, nullptr}};
    // Counts the calls expected so far, and it only advances for cases that send.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        hide();
        PostMessageW(window(), WM_COMMAND, c.id, 0);
        EXPECT_TRUE(comesBack()) << c.id;
        if (c.command) {
            const auto call = nextCall(seen++);
            ASSERT_TRUE(call) << c.id;
            EXPECT_EQ(call->method, "trayCommand");
            EXPECT_EQ(call->argument, EncodableValue(c.command));  // a plain string
        }
    }
    // A command posted after them that does send comes next, so none of
    // them sent more than its own.
    PostMessageW(window(), WM_COMMAND, 40102, 0);
    const auto marker = nextCall(seen);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->argument, EncodableValue("request"));
    // With two sending cases this is 3, which shows that the marker is the only call beyond them.
    EXPECT_EQ(host().receivedCalls().size(), seen + 1);

    // This command ends the host with exit code 0 and an exit line last in its log.
    PostMessageW(window(), WM_COMMAND, 40104, 0);  // "Закрыть"
    EXPECT_EQ(host().waitForExit(), 0u);
    EXPECT_EQ(host().logTexts().back(), "exit");
}

TEST_F(MainWindow, SurvivesWhateverAnotherProcessPosts) {
    // Random parameters on the messages the host acts on. Events that show,
    // hide or quit are left out: they are tested above, and showing and
    // hiding a thousand times would only test the patience of the X server.
    std::mt19937 random(20261102);
    // The number of this message is only known at run time, so it is registered here the same way
    // the shell registers it.
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    // The range is inclusive, so any(4) yields 0 to 4, which is why the array index below uses the
    // size minus one.
    const auto any = [&](std::uint32_t limit) {
        return std::uniform_int_distribution<std::uint32_t>(0, limit)(random);
    };
    // Predicts which generated messages would show, hide or quit, from the fields the host reads:
    // the low word of lparam for tray events and the low word of wparam for commands.
    const auto showsOrQuits = [](UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case kShowRequest:
            case WM_CLOSE:
                return true;
            case kTrayCallback:
                // Tray events from WM_LBUTTONUP up to NIN_BALLOONUSERCLICK are treated as showing,
                // except the balloon-shown event, which only produces a call.
                return LOWORD(lparam) != NIN_BALLOONSHOW && LOWORD(lparam) >= WM_LBUTTONUP &&
                       LOWORD(lparam) <= NIN_BALLOONUSERCLICK;
            case WM_COMMAND:
                return LOWORD(wparam) >= 40101 && LOWORD(wparam) <= 40104;
            case WM_SIZE:
                return wparam == SIZE_MINIMIZED;
            default:
                return false;
        }
    };
    const UINT messages[] = {kTrayCallback, WM_COMMAND, WM_SIZE, WM_DPICHANGED, taskbarCreated};
    int posted = 0;
    while (posted < 1000) {
        UINT message = messages[any(std::size(messages) - 1)];
        // Draws stay within 32 bits, so on a 64-bit build the high half of each parameter is
        // always zero.
        const WPARAM wparam = any(0xFFFFFFFF);
        const LPARAM lparam = static_cast<LPARAM>(any(0xFFFFFFFF));
        // About one message in 21 is replaced with a number between 0xC000 and 0xFFFF.
        if (any(20) == 0) {
            message = 0xC000 + any(0x3FFF);  // someone else's registered message
        }
        // Rejected draws are not counted, so exactly 1000 messages are posted no matter how many
        // the filter drops.
        if (showsOrQuits(message, wparam, lparam)) {
            continue;
        }
        PostMessageW(window(), message, wparam, lparam);
        ++posted;
    }
    PostMessageW(window(), kQuitRequest, 0, 0);
    // The wait is long because the quit request is queued behind all 1000 posted messages.
    EXPECT_EQ(host().waitForExit(60000), 0u);
    EXPECT_EQ(host().logTexts().back(), "exit");
}

}  // namespace
}  // namespace orvek::host::testing
