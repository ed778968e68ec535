#pragma once

#include <string>
#include <string_view>

namespace orvek::host {

// The texts the host writes to its startup log, in the order they can appear.
inline constexpr std::string_view kLogStart = "start";
inline constexpr std::string_view kLogExistingInstance = "existing instance detected";
inline constexpr std::string_view kLogMutexAcquired = "mutex acquired";
inline constexpr std::string_view kLogComInitialized = "COM initialized";
inline constexpr std::string_view kLogProjectCreated = "engine project created";
inline constexpr std::string_view kLogWindowCreated = "window created";
inline constexpr std::string_view kLogWindowCreateFailed = "window.Create failed";
inline constexpr std::string_view kLogExit = "exit";

// Local time of a log line, as the clock gives it (month and day from 1).
struct LogTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Folder of the log as Windows text: LOCALAPPDATA + "\ORVEK Service", or the
// fixed "C:\ORVEK Service" when the variable is missing or empty. A value too
// long for the Windows host's 260-unit buffer counts as missing.
std::wstring startupLogFolder(std::wstring_view localAppData);

// The log file inside that folder.
std::wstring startupLogFile(std::wstring_view folder);

// One line, "[2026-11-3 9:5:7] start" with no leading zeros, ending in CR LF.
// Hosts append it to the file as bytes (binary mode), so the line end stays.
std::string startupLogLine(const LogTime& time, std::string_view text);

}  // namespace orvek::host
