#pragma once

#include <QString>
#include <optional>

namespace orvek {

class Environment;

// Paths are Windows text throughout the application; only the file and
// process calls of the platform layer turn them into the native form.

// left and right with exactly one backslash between them when left does not
// already end with one.
QString joinWindowsPath(const QString& left, const QString& right);

// The path as the operating system's file and process calls take it: on
// Windows unchanged, elsewhere with every backslash turned into a slash.
QString toNativePath(const QString& windowsPath);

// The Windows folder: WINDIR, or "C:\Windows" when it is not set or blank.
// Windows programs are started by their full path under it, never by a bare
// name that the search order could find in the working folder.
QString windowsFolder(const Environment& environment);

// SystemRoot + "\System32\" + relativePath; none when SystemRoot is missing,
// blank or holds a double quote, so that no program is looked for elsewhere.
std::optional<QString> windowsSystemProgram(const Environment& environment,
                                            const QString& relativePath);

}  // namespace orvek
