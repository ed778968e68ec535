#include "small_file.h"

#include <QFile>
#include <QFileInfo>

#include "windows_path.h"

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

std::optional<QByteArray> readSmallFile(const QString& windowsPath, qint64 maxBytes) {
    // Only a regular file: reading a pipe or a device could wait forever.
    if (!isRegularFile(windowsPath)) {
        return std::nullopt;
    }
    QFile file(toNativePath(windowsPath));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes) {
        return std::nullopt;
    }
    return bytes;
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
