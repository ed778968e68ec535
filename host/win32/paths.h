#pragma once

#include <string>
#include <string_view>

namespace orvek::host {

// Room for the longest path Windows takes (32767 UTF-16 units and the
// terminator).
inline constexpr unsigned long kPathBufferUnits = 32768;

// The full path of the host executable; empty when it cannot be read whole.
std::wstring ModulePath();

// Environment variables expanded, then made absolute. Empty for empty input
// and when either step fails or does not fit.
std::wstring NormalizePath(std::wstring_view path);

// Both paths normalise to the same non-empty text, ignoring case.
bool SamePath(std::wstring_view a, std::wstring_view b);

// The text after the last "\" or "/" (all of it when there is none).
std::wstring_view FileNamePart(std::wstring_view path);

// Ordinal comparison ignoring case, as the file system compares names.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace orvek::host
