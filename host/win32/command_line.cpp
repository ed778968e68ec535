/*
 * Splits the process command line with the shell and returns the arguments as UTF-8, so the host
 * can strip its own switches before the application sees the list.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

#include "text_conversion.h"
#include "unique_handle.h"

namespace orvek::host {

namespace {
// Bounds each argument's length scan; 32767 units is the longest command line Windows takes.
constexpr std::size_t kMaxArgumentUnits = 32767;
}  // namespace

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    UniqueLocalMemory<LPWSTR> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!arguments) {
        return {};
    }
    std::vector<std::string> result;
    // Index 0 is the program path, so it is skipped.
    for (int i = 1; i < count; ++i) {
        const wchar_t* argument = arguments.get()[i];
        result.push_back(
            Utf16ToUtf8(std::wstring_view(argument, wcsnlen(argument, kMaxArgumentUnits))));
    }
    return result;
}

bool TakeSwitch(std::vector<std::string>& arguments, std::string_view name) {
    const auto removed =
        std::erase_if(arguments, [name](const std::string& argument) { return argument == name; });
    return removed > 0;
}

}  // namespace orvek::host
