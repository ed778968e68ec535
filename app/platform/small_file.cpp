/*
 * Reads and writes small whole files named by Windows-form paths, converting each path with
 * toNativePath before any access. readSmallFileWithOutcome sorts a read into read, missing,
 * tooLarge or unreadable, and readSmallFile turns every outcome but read into nullopt.
 * writeNewFileFlushed has one version per platform. Each creates the file exclusively, so an
 * existing file makes it fail, then writes all bytes and flushes them to the disk before closing.
 */
#include "platform/small_file.h"

#include <QFile>
#include <QFileInfo>

#include "platform/windows_path.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace orvek {

bool isRegularFile(const QString& windowsPath) {
    return QFileInfo(toNativePath(windowsPath)).isFile();
}

SmallFileRead readSmallFileWithOutcome(const QString& windowsPath, qint64 maxBytes) {
    using Outcome = SmallFileRead::Outcome;
    const QFileInfo info(toNativePath(windowsPath));
    if (!info.exists()) {
        return {Outcome::missing, {}};
    }
    // Only a regular file: reading a pipe or a device could wait forever.
    if (!info.isFile()) {
        return {Outcome::unreadable, {}};
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {Outcome::unreadable, {}};
    }
    // Reading one byte past the cap tells a file of exactly maxBytes apart from a larger one
    // without reading it all. With a cap of 100, a 100-byte file gives 100 bytes, while a 500-byte
    // file gives 101, which is tooLarge.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return {Outcome::unreadable, {}};
    }
    if (bytes.size() > maxBytes) {
        return {Outcome::tooLarge, {}};
    }
    return {Outcome::read, std::move(bytes)};
}

std::optional<QByteArray> readSmallFile(const QString& windowsPath, qint64 maxBytes) {
    SmallFileRead result = readSmallFileWithOutcome(windowsPath, maxBytes);
    if (result.outcome != SmallFileRead::Outcome::read) {
        return std::nullopt;
    }
    return std::move(result.bytes);
}

#ifdef Q_OS_WIN

bool writeNewFileFlushed(const QString& windowsPath, const QByteArray& bytes) {
    const QString path = toNativePath(windowsPath);
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                    0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == static_cast<DWORD>(bytes.size()) && FlushFileBuffers(file);
    // The handle is closed even after a failed write, and a failed close fails the whole call.
    return CloseHandle(file) && ok;
}

#else

bool writeNewFileFlushed(const QString& windowsPath, const QByteArray& bytes) {
    const QByteArray path = toNativePath(windowsPath).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        // A write interrupted by a signal is retried. A zero-byte write counts as a failure, so
        // the loop cannot spin forever.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

#endif

}  // namespace orvek
