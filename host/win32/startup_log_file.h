#pragma once

#include <string>
#include <string_view>

namespace orvek::host {

// The startup log file: LOCALAPPDATA\ORVEK Service\startup.log, or
// C:\ORVEK Service\startup.log without the variable. Creates the folder (one
// level) on the way.
std::wstring StartupLogPath();

// Appends one line with the local time. A line that cannot be written is lost:
// the log is never a reason to stop.
void WriteStartupLog(std::string_view text);

}  // namespace orvek::host
