/*
 * Appends test event lines to a file named by an environment variable; when the variable is not
 * set, writing does nothing.
 */
#include "event_log.h"

#include <windows.h>

#include <string>

#include "test_engine_protocol.h"

namespace orvek::engine::test {

namespace {

std::wstring eventsPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(kEventsVariable, path, MAX_PATH);
    // Empty when the variable is unset or its value needs MAX_PATH or more characters, which turns
    // the log off.
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

}  // namespace

void writeEvent(std::string_view line) {
    // The path is read once per process, on the first event.
    static const std::wstring path = eventsPath();
    if (path.empty()) {
        return;
    }
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = std::string(line) + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace orvek::engine::test
