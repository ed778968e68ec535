/*
 * Builds the startup log's folder, file path and timestamped lines as plain strings; appending
 * them to the file is up to each host.
 */
#include "startup_log.h"

namespace orvek::host {

namespace {
constexpr std::size_t kLocalAppDataBufferUnits = 260;
}  // namespace

std::wstring startupLogFolder(std::wstring_view localAppData) {
    // A value of 259 units is used, while one of 260 or more falls back to the fixed folder, the
    // same as an empty value.
    if (localAppData.empty() || localAppData.size() >= kLocalAppDataBufferUnits) {
        return L"C:\\ORVEK Service";
    }
    return std::wstring(localAppData) + L"\\ORVEK Service";
}

std::wstring startupLogFile(std::wstring_view folder) {
    return std::wstring(folder) + L"\\startup.log";
}

std::string startupLogLine(const LogTime& time, std::string_view text) {
    using std::to_string;
    // to_string adds no padding, so minute 5 prints as 5, not 05.
    std::string line = "[" + to_string(time.year) + "-" + to_string(time.month) + "-" +
                       to_string(time.day) + " " + to_string(time.hour) + ":" +
                       to_string(time.minute) + ":" + to_string(time.second) + "] ";
    line += text;
    line += "\r\n";
    return line;
}

}  // namespace orvek::host
