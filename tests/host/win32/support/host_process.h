#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "standard_method_codec.h"
#include "temp_folder.h"

namespace orvek::host::testing {

// The host's window class and private messages, as other programs know them.
inline constexpr wchar_t kHostWindowClass[] = L"APP_HOST_WIN32_WINDOW";
inline constexpr UINT kShowRequest = 0xCD58;
inline constexpr UINT kTrayCallback = 0xCD59;
inline constexpr UINT kQuitRequest = 0xCD5A;

// Environment changes for a started program: a value, or nullopt to remove
// the variable.
using EnvironmentChanges = std::map<std::wstring, std::optional<std::wstring>>;

// A host process started for a test, with its own startup log folder
// (LOCALAPPDATA) and test engine events file. Ends the host on destruction
// if the test has not.
class HostProcess {
public:
    // argumentText follows the program path on the command line as it is.
    explicit HostProcess(const std::wstring& executable, const std::wstring& argumentText = {},
                         const EnvironmentChanges& changes = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    DWORD id() const { return processId_; }
    std::optional<DWORD> waitForExit(DWORD timeoutMs = 15000);
    bool running() const;

    // The host's main window, waiting for it to exist; null when it does not come.
    HWND mainWindow(DWORD timeoutMs = 10000) const;
    // The test engine's view inside it.
    HWND engineView() const;

    std::vector<std::string> logTexts() const;  // the startup log without the times
    std::vector<std::string> events() const;
    bool waitForEvent(const std::string& line, DWORD timeoutMs = 10000) const;

    // Sends a message from the application side through the test engine.
    // Returns the tag its reply will carry.
    std::uintptr_t sendFromApplication(const engine::ByteBuffer& message,
                                       const std::string& channel = "orvek_window") const;
    // The reply to that message, waiting for it.
    std::optional<engine::MethodReply> reply(std::uintptr_t tag, DWORD timeoutMs = 10000) const;
    // What the host has sent to the application so far.
    std::vector<engine::MethodCall> receivedCalls() const;

private:
    TempFolder data_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// The show state of a window as another process sees it.
bool isVisible(HWND window);

}  // namespace orvek::host::testing
