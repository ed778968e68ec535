/*
 * Starts the host as a child process with a private environment and gives tests ways to observe
 * and drive it. The constructor points LOCALAPPDATA and the test engine's events variable into
 * this object's temporary folder, so the log and event readers see only this one host's files.
 * Messages to the application reach the engine view by WM_COPYDATA. Replies and calls come back as
 * hex lines in the events file and are decoded with StandardMethodCodec. The destructor asks the
 * host to quit and terminates it if it is still running after five seconds.
 */
#include "host_process.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "test_engine_protocol.h"
#include "wait.h"

namespace orvek::host::testing {

namespace {

std::wstring upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return text;
}

// This process's environment with the changes, as a sorted block.
std::wstring environmentBlock(const EnvironmentChanges& changes) {
    // Windows compares variable names without regard to case. Upper-case keys therefore merge
    // spellings and give the block its sorted order, while names keeps one spelling to write out.
    std::map<std::wstring, std::wstring> variables;  // by upper-case name
    std::map<std::wstring, std::wstring> names;
    const wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        // Searching from index 1 keeps the leading '=' of hidden entries such as "=C:=C:\work",
        // whose name is then "=C:"; an entry with no later '=' is dropped.
        const auto equals = text.find(L'=', 1);
        if (equals == std::wstring::npos) {
            continue;
        }
        const std::wstring name = text.substr(0, equals);
        variables[upper(name)] = text.substr(equals + 1);
        names[upper(name)] = name;
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(strings));
    // A nullopt value removes the variable; a name that differs only in case replaces the
    // inherited value and its spelling.
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[upper(name)] = *value;
            names[upper(name)] = name;
        } else {
            variables.erase(upper(name));
        }
    }
    std::wstring block;
    for (const auto& [key, value] : variables) {
        block += names[key] + L"=" + value;
        block.push_back(L'\0');
    }
    // A second NUL after the last entry ends the block, as in "A=1\0B=2\0\0".
    block.push_back(L'\0');
    return block;
}

// The complete lines of a file that another process may be appending to.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // Text after the last newline is left out because the writer may not have finished that line;
    // for "a\r\nb" the result is just "a".
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

struct WindowSearch {
    DWORD processId;
    HWND found = nullptr;
};

BOOL CALLBACK findMainWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // EnumWindows visits only top-level windows, and returning FALSE stops it at the first match.
    if (owner == search.processId && std::wstring_view(className) == kHostWindowClass) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HostProcess::HostProcess(const std::wstring& executable, const std::wstring& argumentText,
                         const EnvironmentChanges& changes) {
    // The defaults come first, so the caller's changes applied after them can also override or
    // remove these two.
    EnvironmentChanges environment{
        {L"LOCALAPPDATA", data_.file(L"LocalAppData")},
        {engine::test::kEventsVariable, data_.file(L"events.txt")},
    };
    for (const auto& change : changes) {
        environment[change.first] = change.second;
    }
    // Created before the start, so the host finds the folder that LOCALAPPDATA names already in
    // place.
    std::filesystem::create_directories(data_.path() / L"LocalAppData");
    // Quoted so that a path with spaces stays one argument.
    std::wstring commandLine = L"\"" + executable + L"\"";
    if (!argumentText.empty()) {
        commandLine += L" " + argumentText;
    }
    std::wstring block = environmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line buffer, hence the non-const data(); the wide
    // block needs CREATE_UNICODE_ENVIRONMENT.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &info)) {
        throw std::runtime_error("could not start the host");
    }
    // Only the process handle is kept; it serves waiting, the exit code and the running check.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    processId_ = info.dwProcessId;
}

HostProcess::~HostProcess() {
    if (running()) {
        // A timeout of zero, so a host that has no window yet is not waited for here.
        if (const HWND window = mainWindow(0)) {
            PostMessageW(window, kQuitRequest, 0, 0);
        }
        if (WaitForSingleObject(process_, 5000) != WAIT_OBJECT_0) {
            // The host then exits with code 99.
            TerminateProcess(process_, 99);
            WaitForSingleObject(process_, 5000);
        }
    }
    CloseHandle(process_);
}

std::optional<DWORD> HostProcess::waitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

bool HostProcess::running() const {
    // A zero timeout only polls: WAIT_TIMEOUT means the process has not exited yet.
    return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

HWND HostProcess::mainWindow(DWORD timeoutMs) const {
    WindowSearch search{processId_};
    waitUntil(
        [&] {
            // The search is repeated on each poll until a window is found or the time runs out.
            EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

HWND HostProcess::engineView() const {
    const HWND window = mainWindow();
    return window ? FindWindowExW(window, nullptr, engine::test::kViewClassName, nullptr) : nullptr;
}

std::vector<std::string> HostProcess::logTexts() const {
    std::vector<std::string> texts;
    for (const auto& line :
         lines(readFile(data_.path() / L"LocalAppData" / L"ORVEK Service" / L"startup.log"))) {
        // Drops everything up to the first "] ", so "[12:00:01] start" becomes "start"; lines
        // without it are kept whole.
        const auto end = line.find("] ");
        texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return texts;
}

std::vector<std::string> HostProcess::events() const {
    return lines(readFile(data_.path() / L"events.txt"));
}

bool HostProcess::waitForEvent(const std::string& line, DWORD timeoutMs) const {
    return waitUntil(
        [&] {
            // Rereads the whole events file on every poll and needs an exact line match.
            const auto all = events();
            return std::find(all.begin(), all.end(), line) != all.end();
        },
        timeoutMs);
}

std::uintptr_t HostProcess::sendFromApplication(const engine::ByteBuffer& message,
                                                const std::string& channel) const {
    // Shared by all HostProcess objects, so tags are unique within the test program and start at
    // 1.
    static std::uintptr_t lastTag = 0;
    const std::uintptr_t tag = ++lastTag;
    // The payload is the channel, a NUL, then the message: channel "orvek_window" with a 3-byte
    // message makes 16 bytes, and the tag travels in dwData.
    std::vector<std::uint8_t> data(channel.begin(), channel.end());
    data.push_back(0);
    data.insert(data.end(), message.begin(), message.end());
    COPYDATASTRUCT copy{tag, static_cast<DWORD>(data.size()), data.data()};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(engineView(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                        SMTO_ABORTIFHUNG, 5000, &result);
    // The tag is returned whatever the outcome of the send.
    return tag;
}

std::optional<engine::MethodReply> HostProcess::reply(std::uintptr_t tag, DWORD timeoutMs) const {
    // The trailing space keeps tag 1 from matching a line for tag 12.
    const std::string prefix = "reply " + std::to_string(tag) + " ";
    std::optional<engine::MethodReply> found;
    waitUntil(
        [&] {
            for (const auto& line : events()) {
                if (line.rfind(prefix, 0) == 0) {
                    if (const auto bytes = engine::test::fromHex(line.substr(prefix.size()))) {
                        found = engine::StandardMethodCodec::decodeReply(*bytes);
                    }
                    // The first line with this tag ends the wait even when its hex does not
                    // decode, and the result is then left empty.
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::vector<engine::MethodCall> HostProcess::receivedCalls() const {
    const std::string prefix = "call orvek_window ";
    std::vector<engine::MethodCall> calls;
    for (const auto& line : events()) {
        // Only calls on the orvek_window channel are collected; lines whose hex or method call
        // does not decode are skipped.
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        const auto bytes = engine::test::fromHex(line.substr(prefix.size()));
        if (const auto call =
                bytes ? engine::StandardMethodCodec::decodeMethodCall(*bytes) : std::nullopt) {
            calls.push_back(*call);
        }
    }
    return calls;
}

bool isVisible(HWND window) {
    // Reads the window's own WS_VISIBLE bit, which works across processes and ignores the state of
    // any parent or owner.
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace orvek::host::testing
