#include <gtest/gtest.h>

#include "host_install.h"
#include "host_process.h"

namespace orvek::host::testing {
namespace {

TEST(HostEntry, NormalRunLogsEachStepAndEndsOnTheQuitRequest) {
    HostInstall install;
    HostProcess host(install.executable());
    const HWND window = host.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(host.waitForEvent("frame hidden"));

    PostMessageW(window, kQuitRequest, 0, 0);
    EXPECT_EQ(host.waitForExit(), 0u);
    EXPECT_EQ(host.logTexts(),
              (std::vector<std::string>{"start", "mutex acquired", "COM initialized",
                                        "engine project created", "window created", "exit"}));
}

}  // namespace
}  // namespace orvek::host::testing
