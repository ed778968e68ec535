#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvek {

// Whole-file reads and writes for small files of the application's own.
// Paths are Windows text.

// True when the path names a regular file (not a folder, pipe or device).
bool isRegularFile(const QString& windowsPath);

// The bytes of a regular file of at most maxBytes; nullopt when it is
// missing, not a regular file, larger, or unreadable. The cap keeps a read
// on the UI thread short whatever the file holds.
std::optional<QByteArray> readSmallFile(const QString& windowsPath, qint64 maxBytes);

// Creates the file (failing when it exists already), writes the bytes and
// flushes them to the disk before it returns. False on any failure; a
// partly written file is left for the caller to remove.
bool writeNewFileFlushed(const QString& windowsPath, const QByteArray& bytes);

}  // namespace orvek
