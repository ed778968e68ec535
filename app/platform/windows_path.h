#pragma once

#include <QString>

namespace orvek {

// Paths are Windows text throughout the application; only the file and
// process calls of the platform layer turn them into the native form.

// left and right with exactly one backslash between them when left does not
// already end with one.
QString joinWindowsPath(const QString& left, const QString& right);

// The path as the operating system's file and process calls take it: on
// Windows unchanged, elsewhere with every backslash turned into a slash.
QString toNativePath(const QString& windowsPath);

}  // namespace orvek
