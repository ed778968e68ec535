#include "platform/exclusive_file_lock.h"

#include "platform/windows_path.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace orvek {

#ifdef Q_OS_WIN

struct ExclusiveFileLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString& windowsPath) {
    const QString path = toNativePath(windowsPath);
    // LockFileEx needs read or write access; OPEN_ALWAYS keeps the file as
    // it is. Sharing stays open so that a second process gets as far as the
    // lock itself.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
        CloseHandle(file);
        return nullptr;
    }
    return std::unique_ptr<ExclusiveFileLock>(
        new ExclusiveFileLock(std::make_unique<Handle>(Handle{file})));
}

ExclusiveFileLock::~ExclusiveFileLock() {
    OVERLAPPED whole{};
    UnlockFileEx(handle_->file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(handle_->file);
}

#else

struct ExclusiveFileLock::Handle {
    int fd = -1;
};

std::unique_ptr<ExclusiveFileLock> ExclusiveFileLock::tryAcquire(const QString& windowsPath) {
    const QByteArray path = toNativePath(windowsPath).toLocal8Bit();
    // Close-on-exec: a child holding a copy would keep the lock alive after
    // this process is gone.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ExclusiveFileLock>(
        new ExclusiveFileLock(std::make_unique<Handle>(Handle{fd})));
}

ExclusiveFileLock::~ExclusiveFileLock() {
    ::flock(handle_->fd, LOCK_UN);
    ::close(handle_->fd);
}

#endif

ExclusiveFileLock::ExclusiveFileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {
}

}  // namespace orvek
