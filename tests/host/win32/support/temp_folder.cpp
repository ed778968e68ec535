/*
 * Gives tests a private folder and simple file helpers. TempFolder makes a uniquely named
 * directory under the temporary path and deletes it, with its contents, on destruction. The free
 * functions write, read and timestamp files by path.
 */
#include "temp_folder.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace orvek::host::testing {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // Process id, tick count and a counter shared by every instance keep names apart. For example,
    // orvek-test-4120-98765-1 and then -2 can be made within one tick, and only the counter tells
    // them apart.
    path_ = std::filesystem::temp_directory_path() /
            (L"orvek-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++counter));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing when files are still open or
    // already gone.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::wstring TempFolder::file(const std::wstring& relative) const {
    return (path_ / relative).wstring();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when writeFile returns. Binary mode writes the bytes unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

FILETIME lastWrite(const std::filesystem::path& path) {
    // The struct starts zeroed, so the time stays zero if the call fails.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

FILETIME backdate(const std::filesystem::path& path) {
    // 2001-01-01 00:00 UTC.
    constexpr ULONGLONG kLongAgo = 126227808000000000ULL;
    // A FILETIME holds the 64-bit count as a low half and a high half of 32 bits each.
    const FILETIME time{static_cast<DWORD>(kLongAgo), static_cast<DWORD>(kLongAgo >> 32)};
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }
    // The long-past time is returned even when the file could not be opened.
    return time;
}

}  // namespace orvek::host::testing
