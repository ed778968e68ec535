#include "startup_log_file.h"

#include <windows.h>

#include "startup_log.h"
#include "unique_handle.h"

namespace orvek::host {

namespace {
constexpr DWORD kLocalAppDataBufferUnits = 260;
}  // namespace

std::wstring StartupLogPath() {
    wchar_t localAppData[kLocalAppDataBufferUnits];
    const DWORD length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", localAppData, kLocalAppDataBufferUnits);
    // A value that does not fit the buffer counts as missing.
    const std::wstring_view value = length < kLocalAppDataBufferUnits
                                        ? std::wstring_view(localAppData, length)
                                        : std::wstring_view();
    const std::wstring folder = startupLogFolder(value);
    CreateDirectoryW(folder.c_str(), nullptr);
    return startupLogFile(folder);
}

void WriteStartupLog(std::string_view text) {
    const std::wstring path = StartupLogPath();
    // Two instances may write at the same moment: appends are shared and each
    // line is one write.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const UniqueKernelHandle owner(file);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string line = startupLogLine(
        {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}, text);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace orvek::host
