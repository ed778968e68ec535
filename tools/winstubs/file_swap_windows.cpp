/*
 * Windows forms of the two file moves: the Win32 calls receive the paths with backslash
 * separators.
 */
#include "file_swap.h"

#include <windows.h>

#include <QDir>

namespace orvek::winstubs {

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

}  // namespace

// ReplaceFileW takes the file being replaced first and its replacement second, so destination and
// source change places here.
bool replaceKeepingBackup(const QString& source, const QString& destination,
                          const QString& backup) {
    // What .NET's File.Replace calls, ignoring metadata errors as the script asks.
    return ReplaceFileW(native(destination).c_str(), native(source).c_str(), native(backup).c_str(),
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING, the move fails when the destination exists.
bool moveWithoutReplacing(const QString& source, const QString& destination) {
    return MoveFileExW(native(source).c_str(), native(destination).c_str(),
                       MOVEFILE_COPY_ALLOWED) != 0;
}

}  // namespace orvek::winstubs
