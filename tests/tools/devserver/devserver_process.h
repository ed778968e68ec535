#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvek::test {

// A folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ProcessOutcome {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string errorOutput;
};

// orvek-devserver as a child process, on free loopback ports, with its
// standard error going to a log file.
class DevServerProcess {
public:
    // Starts the server on the data folder and waits until it listens; check
    // started() before use.
    DevServerProcess(const std::filesystem::path& dataFolder, const std::filesystem::path& logFile,
                     std::vector<std::string> extraArguments = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    bool started() const { return requestPort_ > 0; }
    bool running() const;
    int requestPort() const { return requestPort_; }
    int websitePort() const { return websitePort_; }
    int adminPort() const { return adminPort_; }
    pid_t pid() const { return pid_; }

    // Asks it to stop (SIGTERM) and waits; the exit code, -1 for a crash.
    int stop();

    // Runs the server with these arguments until it ends by itself.
    static ProcessOutcome runToEnd(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& logFile);

private:
    mutable pid_t pid_ = -1;
    mutable int exitStatus_ = -1;
    int requestPort_ = 0;
    int websitePort_ = 0;
    int adminPort_ = 0;
};

}  // namespace orvek::test
