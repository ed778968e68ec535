/*
 * Turns paths into a comparable form: environment variables are expanded, the result is made
 * absolute, and paths are compared ordinally ignoring case. Every buffer is kPathBufferUnits long,
 * and a result that fills it counts as a failure, which gives an empty path.
 */
#include "paths.h"

#include <windows.h>

#include <climits>
#include <vector>

namespace orvek::host {

std::wstring ModulePath() {
    std::vector<wchar_t> buffer(kPathBufferUnits);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kPathBufferUnits);
    // On truncation the call returns the buffer size, so 32768 means the path did not fit.
    if (length == 0 || length >= kPathBufferUnits) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

std::wstring NormalizePath(std::wstring_view path) {
    if (path.empty()) {
        return {};
    }
    const std::wstring input(path);
    std::vector<wchar_t> expanded(kPathBufferUnits);
    const DWORD expandedUnits =
        ExpandEnvironmentStringsW(input.c_str(), expanded.data(), kPathBufferUnits);
    // Some systems answer a full buffer instead of the size needed.
    if (expandedUnits == 0 || expandedUnits >= kPathBufferUnits) {
        return {};
    }
    std::vector<wchar_t> full(kPathBufferUnits);
    const DWORD fullUnits =
        GetFullPathNameW(expanded.data(), kPathBufferUnits, full.data(), nullptr);
    // When the buffer is too small it returns the size needed, so any result at or above 32768
    // means it did not fit.
    if (fullUnits == 0 || fullUnits >= kPathBufferUnits) {
        return {};
    }
    return std::wstring(full.data(), fullUnits);
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
    const std::wstring left = NormalizePath(a);
    const std::wstring right = NormalizePath(b);
    // Two empty results never match, so two paths that cannot be normalised are not the same.
    return !left.empty() && !right.empty() && EqualIgnoringCase(left, right);
}

std::wstring_view FileNamePart(std::wstring_view path) {
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    // CompareStringOrdinal takes int lengths.
    if (a.size() > INT_MAX || b.size() > INT_MAX) {
        return false;
    }
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace orvek::host
