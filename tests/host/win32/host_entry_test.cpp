#include <windows.h>

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <exception>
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

// What Windows does when the console is closed: a thread of its own in the
// process runs the console handlers.
bool closeConsoleOf(const HostProcess& host) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, host.id());
    if (!routine || !process) {
        return false;
    }
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, routine,
                                             reinterpret_cast<void*>(CTRL_CLOSE_EVENT), 0, nullptr);
    if (thread) {
        CloseHandle(thread);
    }
    CloseHandle(process);
    return thread != nullptr;
}

TEST(HostEntry, ClosingTheConsoleEndsTheProcessFromOneThreadWithItsOwnCode) {
    const struct {
        const char* what;
        const wchar_t* shutdownMs;  // how long the application takes to end
        DWORD exitCode;
        bool exitLogged;
    } cases[] = {
        {"orderly end", L"0", 0, true},
        // Past the handler's wait: it ends the process itself, before Windows would.
        {"end that does not come in time", L"8000", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostInstall install;
        HostProcess host(install.executable(), {},
                         {{engine::test::kShutdownDelayVariable, c.shutdownMs}});
        ASSERT_TRUE(host.waitForEvent("frame hidden"));
        const ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(closeConsoleOf(host));
        EXPECT_EQ(host.waitForExit(), c.exitCode);
        EXPECT_LT(GetTickCount64() - start, 5000u);  // Windows' limit
        const auto log = host.logTexts();
        EXPECT_EQ(log.back() == "exit", c.exitLogged) << log.back();
    }
}

TEST(HostEntry, TheEndOfTheSessionQuitsAsTheTrayMenuDoesBeforeTheWindowAnswers) {
    HostInstall install;
    HostProcess host(install.executable());
    const HWND window = host.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(host.waitForEvent("frame hidden"));
    const auto send = [window](UINT message, WPARAM wparam) {
        DWORD_PTR result = 0;
        EXPECT_TRUE(SendMessageTimeoutW(window, message, wparam, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                        5000, &result));
        return result;
    };

    EXPECT_EQ(send(WM_QUERYENDSESSION, 0), TRUE);  // the session may end
    EXPECT_EQ(send(WM_ENDSESSION, FALSE), 0u);     // it goes on after all
    // A tray command posted after it still reaches the application, so
    // nothing queued meanwhile ended the host.
    const std::size_t calls = host.receivedCalls().size();
    PostMessageW(window, WM_COMMAND, 40102, 0);  // "Заявка"
    ASSERT_TRUE(waitUntil([&] { return host.receivedCalls().size() > calls; }));
    EXPECT_EQ(host.receivedCalls().back().method, "trayCommand");
    EXPECT_TRUE(host.running());
    EXPECT_EQ(host.logTexts().back(), "window created");

    // Windows may end the process as soon as the window has answered: by
    // then the engine is shut down and the log has its last line.
    send(WM_ENDSESSION, TRUE);
    const auto events = host.events();
    EXPECT_EQ(events.back(), "destroyed");
    EXPECT_EQ(host.logTexts().back(), "exit");

    EXPECT_EQ(host.waitForExit(), 0u);
    const auto log = host.logTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), "exit"), 1);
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
    const auto branded = [&] {
        try {
            const auto current = shortcutIcon(shortcut);
            return current.index == 0 && CompareStringOrdinal(current.path.c_str(), -1,
                                                              icon.c_str(), -1, TRUE) == CSTR_EQUAL;
        } catch (const std::exception&) {
            return false;  // read while the host writes it
        }
    };
    // The pass comes after the first paint, on a thread of its own.
    runUntilShown([&](HostProcess&) { EXPECT_TRUE(waitUntil(branded)); });

    // A run that finds it branded does not write it again (the pass ends
    // before the process does).
    const std::string bytes = readFile(shortcut);
    const FILETIME written = backdate(shortcut);
    runUntilShown([&](HostProcess& host) {
        EXPECT_TRUE(waitUntil([&] { return isVisible(host.mainWindow()); }));
    });
    EXPECT_EQ(readFile(shortcut), bytes);
    const FILETIME now = lastWrite(shortcut);
    EXPECT_EQ(CompareFileTime(&now, &written), 0);

    // A second start while one runs leaves it alone.
    writeShortcut(shortcut, fields);
    runUntilShown([&](HostProcess& first) {
        ASSERT_TRUE(waitUntil(branded));  // the first instance's pass is done with it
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
