/*
 * Brings a started host's main window onto the screen and back for tests. waitShown must run
 * first, since it stores the window handle that hide and comesBack then poll through waitUntil.
 */
#include "shown_host.h"

#include "wait.h"

namespace orvek::host::testing {

::testing::AssertionResult ShownHost::waitShown() {
    window = host.mainWindow();
    if (window == nullptr) {
        return ::testing::AssertionFailure() << "the host made no main window";
    }
    if (!host.waitForEvent("frame hidden")) {
        return ::testing::AssertionFailure() << "no first frame";
    }
    if (!waitUntil([&] { return isVisible(window); })) {
        return ::testing::AssertionFailure() << "the window was not shown";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShownHost::hide() {
    // PostMessageW returns before the host has handled the close, so the hidden state is polled
    // for rather than assumed.
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!waitUntil([&] { return !isVisible(window); })) {
        return ::testing::AssertionFailure() << "the window stayed shown";
    }
    return ::testing::AssertionSuccess();
}

bool ShownHost::comesBack() {
    return waitUntil([&] { return isVisible(window) && !IsIconic(window); });
}

}  // namespace orvek::host::testing
