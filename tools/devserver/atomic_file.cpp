/*
 * Replaces files so that a crash never leaves a partial file, and reads a whole file into memory.
 * writeFileAtomically stages the content in a sibling "<name>.tmp" and writes it through writeAll.
 * It then fsyncs the staging file, renames it over the target and fsyncs the folder through
 * syncFolder. FileDescriptor closes each descriptor when its scope ends. Every failure throws
 * std::system_error carrying errno and the path.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace orvek::devserver {

namespace {

// Reads errno only at the throw, so no other system call may run between the failure and this
// call.
[[noreturn]] void throwErrno(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

void writeAll(int fd, std::string_view content, const std::filesystem::path& path) {
    while (!content.empty()) {
        // write may take fewer bytes than asked. If it takes 10 of 100, the next round sends the
        // other 90. EINTR retries without progress.
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("cannot write", path);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The rename is durable only once the folder's entry is on disk as well.
void syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        throwErrno("cannot flush folder", folder);
    }
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view content) {
    // A bare name such as "ports.json" has no parent, so the current folder is created, staged
    // into and synced.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::filesystem::create_directories(folder);
    std::filesystem::path staging = path;
    staging += ".tmp";
    {
        // This inner scope closes the staging descriptor before the rename.
        const FileDescriptor fd(
            ::open(staging.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            throwErrno("cannot create", staging);
        }
        writeAll(fd.get(), content, staging);
        if (::fsync(fd.get()) != 0) {
            throwErrno("cannot flush", staging);
        }
    }
    if (::rename(staging.c_str(), path.c_str()) != 0) {
        // remove may overwrite errno, so the rename's error is saved and restored for throwErrno.
        const int renameError = errno;
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);
        errno = renameError;
        throwErrno("cannot replace", path);
    }
    syncFolder(folder);
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throwErrno("cannot open", path);
    }
    std::ostringstream content;
    content << file.rdbuf();
    // An empty file is not an error; it yields an empty string.
    if (file.bad()) {
        throwErrno("cannot read", path);
    }
    return content.str();
}

}  // namespace orvek::devserver
