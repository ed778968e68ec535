#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "host_install.h"
#include "host_process.h"

namespace orvek::host::testing {

// A host started from an install of its own, for tests that need its window
// on screen.
struct ShownHost {
    HostInstall install;
    HostProcess host{install.executable()};
    HWND window = nullptr;

    // Waits for the window and its first frame; the window stays hidden until then.
    ::testing::AssertionResult waitShown();
    // Closes the window as the user does, which only hides it.
    ::testing::AssertionResult hide();
    // True when the window is shown again, and not minimised.
    bool comesBack();
};

// A test with a host whose window has shown its first frame.
class ShownHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shown_.waitShown()); }

    HostProcess& host() { return shown_.host; }
    HWND window() const { return shown_.window; }
    // A failure here is recorded, but the test goes on.
    void hide() { ASSERT_TRUE(shown_.hide()); }
    bool comesBack() { return shown_.comesBack(); }

    ShownHost shown_;
};

}  // namespace orvek::host::testing
