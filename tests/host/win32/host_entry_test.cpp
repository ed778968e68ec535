#include <windows.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>

#include "host_install.h"
#include "host_process.h"
#include "shortcut_file.h"
#include "temp_folder.h"
#include "test_engine_protocol.h"
#include "wait.h"

namespace orvek::host::testing {
namespace {

using engine::EncodableList;
using engine::EncodableValue;

// The engine project the host handed the test engine.
std::optional<EncodableValue> engineProject(const HostProcess& host) {
    for (const auto& line : host.events()) {
        if (line.rfind("engine ", 0) == 0) {
            const auto bytes = engine::test::fromHex(line.substr(7));
            return bytes ? engine::StandardMethodCodec::decodeValue(*bytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

TEST(HostEntry, NormalRunStartsHiddenShowsTheFirstFrameAndEndsOnTheQuitRequest) {
    HostInstall install;
    HostProcess host(install.executable());
    const HWND window = host.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(host.waitForEvent("frame hidden"));  // nothing is shown before the first frame
    EXPECT_TRUE(waitUntil([&] { return isVisible(window); }));
    EXPECT_FALSE(IsIconic(window));
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"ORVEK Service");

    const auto project = engineProject(host);
    ASSERT_TRUE(project);
    EXPECT_EQ(*project, EncodableValue(EncodableList{"data\\app_assets", "data\\icudtl.dat",
                                                     "data\\app.so", "", EncodableList{}}));
    // The view fills the client area; the plug-ins follow in their order.
    RECT client{};
    GetClientRect(window, &client);
    const auto events = host.events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[1],
              "view " + std::to_string(client.right) + " " + std::to_string(client.bottom));
    const std::vector<std::string> plugins(events.begin() + 2, events.begin() + 4);
    EXPECT_EQ(plugins, (std::vector<std::string>{"plugin file_picker", "plugin url_launcher"}));

    SendMessageW(window, WM_FONTCHANGE, 0, 0);
    EXPECT_TRUE(host.waitForEvent("fonts"));

    PostMessageW(window, kQuitRequest, 0, 0);
    EXPECT_EQ(host.waitForExit(), 0u);
    EXPECT_TRUE(host.waitForEvent("destroyed"));
    EXPECT_TRUE(host.waitForEvent("com held"));
    EXPECT_EQ(host.logTexts(),
              (std::vector<std::string>{"start", "mutex acquired", "COM initialized",
                                        "engine project created", "window created", "exit"}));
}

TEST(HostEntry, AQuitMessageFromElsewhereShutsTheEngineDownBeforeCom) {
    HostInstall install;
    HostProcess host(install.executable());
    const HWND window = host.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(host.waitForEvent("frame hidden"));
    // Not a quit path of the host: the window and the engine still exist when the loop ends.
    PostThreadMessageW(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
    EXPECT_EQ(host.waitForExit(), 0u);
    EXPECT_TRUE(host.waitForEvent("destroyed"));
    EXPECT_TRUE(host.waitForEvent("com held"));
    EXPECT_EQ(host.logTexts().back(), "exit");
}

BOOL WINAPI keepRunning(DWORD) noexcept {
    return TRUE;
}

TEST(HostEntry, CtrlCInItsConsoleQuitsAsTheTrayMenuDoes) {
    // A console of the test's own, which the host attaches to as to the one it
    // was started from (Wine's console without a window takes no Ctrl+C).
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    ASSERT_TRUE(SetConsoleCtrlHandler(keepRunning, TRUE));
    HostInstall install;
    HostProcess host(install.executable());
    ASSERT_TRUE(host.waitForEvent("frame hidden"));
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));  // to every process of the console
    EXPECT_EQ(host.waitForExit(), 0u);
    EXPECT_TRUE(host.waitForEvent("destroyed"));
    EXPECT_EQ(host.logTexts().back(), "exit");
    SetConsoleCtrlHandler(keepRunning, FALSE);
    FreeConsole();
}

TEST(HostEntry, ArgumentsReachTheApplicationAsUtf8AndInvalidOnesAsEmpty) {
    HostInstall install;
    const std::wstring loneSurrogate(1, wchar_t(0xD800));
    HostProcess host(install.executable(), L"plain \"two words\" " + loneSurrogate + L" заявка");
    ASSERT_TRUE(host.waitForEvent("frame hidden"));
    const auto project = engineProject(host);
    ASSERT_TRUE(project);
    const auto& fields = *project->as<EncodableList>();
    EXPECT_EQ(fields.at(4), EncodableValue(EncodableList{"plain", "two words", "", "заявка"}));
}

TEST(HostEntry, WithoutTheApplicationTheWindowIsNotCreatedAndTheHostEndsWith1) {
    HostInstall::Options options;
    options.applicationLibrary = false;
    HostInstall install(options);
    HostProcess host(install.executable());
    EXPECT_EQ(host.waitForExit(), 1u);
    EXPECT_EQ(host.logTexts(),
              (std::vector<std::string>{"start", "mutex acquired", "COM initialized",
                                        "engine project created", "window.Create failed"}));
}

TEST(HostEntry, WithoutLocalAppDataTheLogGoesToTheFixedFolder) {
    const std::filesystem::path log = L"C:\\ORVEK Service\\startup.log";
    std::filesystem::remove(log);
    HostInstall install;
    {
        HostProcess host(install.executable(), {}, {{L"LOCALAPPDATA", std::nullopt}});
        ASSERT_NE(host.mainWindow(), nullptr);
        PostMessageW(host.mainWindow(), kQuitRequest, 0, 0);
        EXPECT_EQ(host.waitForExit(), 0u);
    }
    const std::string text = readFile(log);
    EXPECT_NE(text.find("] start\r\n"), std::string::npos);
    EXPECT_NE(text.find("] exit\r\n"), std::string::npos);
    std::filesystem::remove_all(log.parent_path());
}

TEST(HostEntry, FirstInstanceBrandsTheDesktopShortcutOnce) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PWSTR desktopPath = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &desktopPath)));
    const std::wstring shortcut = std::wstring(desktopPath) + L"\\ORVEK Service test.lnk";
    CoTaskMemFree(desktopPath);

    HostInstall install;
    const std::wstring icon = (install.folder() / kBrandIconFile).wstring();
    ShortcutFields fields;
    fields.target = install.executable();
    fields.workingFolder = install.folder().wstring();
    fields.iconPath = L"C:\\windows\\system32\\shell32.dll";
    fields.iconIndex = 3;
    writeShortcut(shortcut, fields);

    const auto runUntilShown = [&](const std::function<void(HostProcess&)>& whileRunning) {
        HostProcess host(install.executable());
        ASSERT_TRUE(host.waitForEvent("frame hidden"));
        whileRunning(host);
        PostMessageW(host.mainWindow(), kQuitRequest, 0, 0);
        EXPECT_EQ(host.waitForExit(), 0u);
    };
    runUntilShown([&](HostProcess&) {
        const auto branded = shortcutIcon(shortcut);
        EXPECT_EQ(branded.index, 0);
        EXPECT_EQ(CompareStringOrdinal(branded.path.c_str(), -1, icon.c_str(), -1, TRUE),
                  CSTR_EQUAL);
    });

    const FILETIME written = lastWrite(shortcut);
    Sleep(20);
    runUntilShown([&](HostProcess& first) {
        // Neither this run nor a second start writes it again.
        const FILETIME now = lastWrite(shortcut);
        EXPECT_EQ(CompareFileTime(&now, &written), 0);
        writeShortcut(shortcut, fields);  // another icon again, while the host runs
        HostProcess second(install.executable());
        EXPECT_EQ(second.waitForExit(), 0u);
        EXPECT_EQ(shortcutIcon(shortcut).index, 3);
        EXPECT_TRUE(first.running());
    });

    std::filesystem::remove(shortcut);
    CoUninitialize();
}

}  // namespace
}  // namespace orvek::host::testing
