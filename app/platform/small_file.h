#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvek {

// Whole-file reads and writes for small files of the application's own.
// Paths are Windows text.

// True when the path names a regular file (not a folder, pipe or device).
bool isRegularFile(const QString& windowsPath);

// What reading a small file found.
struct SmallFileRead {
    enum class Outcome {
        // bytes holds the whole file.
        read,
        // Nothing at the path.
        missing,
        // A regular file larger than the cap.
        tooLarge,
        // Something is at the path, but it could not be read as a file: not
        // a regular file, or opening or reading it failed (access denied,
        // held by another program). It may read fine later.
        unreadable,
    };
    Outcome outcome = Outcome::missing;
    QByteArray bytes;
};

// Reads a regular file of at most maxBytes. The cap keeps a read on the UI
// thread short whatever the file holds.
SmallFileRead readSmallFileWithOutcome(const QString& windowsPath, qint64 maxBytes);

// The bytes of a regular file of at most maxBytes; nullopt when it is
// missing, not a regular file, larger, or unreadable.
std::optional<QByteArray> readSmallFile(const QString& windowsPath, qint64 maxBytes);

// Creates the file (failing when it exists already), writes the bytes and
// flushes them to the disk before it returns. False on any failure; a
// partly written file is left for the caller to remove.
bool writeNewFileFlushed(const QString& windowsPath, const QByteArray& bytes);

}  // namespace orvek
