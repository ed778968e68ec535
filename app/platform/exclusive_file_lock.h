#pragma once

#include <QString>
#include <memory>

namespace orvek {

// An exclusive lock on a lock file between processes, taken without waiting
// and held while the object lives. The file is created empty when missing
// and never deleted, so every process locks the same file. Child processes
// do not inherit the lock.
class ExclusiveFileLock {
public:
    // Null when the file cannot be opened or another holder has the lock.
    // windowsPath is Windows text.
    static std::unique_ptr<ExclusiveFileLock> tryAcquire(const QString& windowsPath);

    // Releases the lock (a failure is ignored) and closes the file.
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    struct Handle;
    explicit ExclusiveFileLock(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> handle_;
};

}  // namespace orvek
