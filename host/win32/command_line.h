#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvek::host {

// The process's command-line arguments after the program path, as UTF-8. An
// argument that is not valid UTF-16 keeps its place as an empty string.
std::vector<std::string> CommandLineArgumentsUtf8();

// The host's own switch for the start at logon: into the notification area,
// without the first show of the window. The setup writes it into the logon
// start.
inline constexpr std::string_view kBackgroundSwitch = "--background";

// Removes every copy of the switch from the arguments; true when there was
// one. The application never sees the host's switches.
bool TakeSwitch(std::vector<std::string>& arguments, std::string_view name);

}  // namespace orvek::host
