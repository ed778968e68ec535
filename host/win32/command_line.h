#pragma once

#include <string>
#include <vector>

namespace orvek::host {

// The process's command-line arguments after the program path, as UTF-8. An
// argument that is not valid UTF-16 keeps its place as an empty string.
std::vector<std::string> CommandLineArgumentsUtf8();

}  // namespace orvek::host
