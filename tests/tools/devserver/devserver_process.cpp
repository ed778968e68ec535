/*
 * Runs orvek-devserver as a forked child and tracks it by pid. spawnServer forks and execs the
 * binary named by ORVEK_DEVSERVER, sending its standard output to /dev/null and its standard error
 * to a log file. The DevServerProcess constructor starts it with every port set to 0, then polls
 * for the port file named by --port-file and takes the three ports from it; started() reports
 * whether that happened in time. running() and stop() reap the child and clear pid_, so the
 * destructor only sends SIGKILL to a child not yet reaped. runToEnd instead waits for the child to
 * exit and returns its code with the log text.
 */
#include "devserver_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orvek::test {

namespace {

// The sanitizer build takes a moment to start.
constexpr auto kStartLimit = std::chrono::seconds(30);

pid_t spawnServer(const std::vector<std::string>& arguments, const std::filesystem::path& logFile) {
    std::vector<std::string> words{ORVEK_DEVSERVER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv holds pointers into the buffers of the strings in words, so words must stay alive until
    // execv; the trailing null marks the end of the list for execv.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // Read before the fork so the child has its parent's pid to compare against.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("cannot start orvek-devserver");
    }
    if (pid == 0) {
        // A test that crashes must not leave its server running.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before PR_SET_PDEATHSIG took effect, the child has been re-parented,
        // getppid no longer matches, and it exits with 127 instead of running on.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        const int quiet = ::open("/dev/null", O_WRONLY);
        // O_APPEND keeps whatever earlier runs wrote to the same log file.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

int exitCodeOf(int status) {
    // An exit by signal, such as a crash or an unhandled SIGKILL or SIGTERM, gives -1, so only a
    // normal exit reports its own code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::filesystem::path& path) {
    // If the file cannot be opened, nothing is copied and the result is empty.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's name
    // afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "devserver-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

DevServerProcess::DevServerProcess(const std::filesystem::path& dataFolder,
                                   const std::filesystem::path& logFile,
                                   std::vector<std::string> extraArguments) {
    const std::filesystem::path portFile = logFile.parent_path() / "ports.json";
    // Removing an old port file first stops the wait below from taking ports left by an earlier
    // run beside the same log.
    std::filesystem::remove(portFile);
    std::vector<std::string> arguments{
        "--data", dataFolder.string(), "--request-port", "0", "--website-port", "0", "--admin-port",
        "0",      "--port-file",       portFile.string()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    pid_ = spawnServer(arguments, logFile);

    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Polls every 20 ms until the port file appears, the child exits (running() reaps it), or 30
    // seconds pass; in the last two cases the ports stay 0 and started() is false.
    while (std::chrono::steady_clock::now() < deadline && running()) {
        if (std::filesystem::exists(portFile)) {
            // The file must be a JSON object with request, website and admin members; at() throws
            // if one is absent.
            const auto ports = nlohmann::json::parse(readText(portFile));
            requestPort_ = ports.at("request").get<int>();
            websitePort_ = ports.at("website").get<int>();
            adminPort_ = ports.at("admin").get<int>();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DevServerProcess::~DevServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool DevServerProcess::running() const {
    // WNOHANG returns at once; a return equal to pid_ means the child has exited and its status is
    // now in exitStatus_, which the mutable members let this const method store.
    if (pid_ > 0 && ::waitpid(pid_, &exitStatus_, WNOHANG) == pid_) {
        pid_ = -1;  // reaped: its id may be reused
    }
    return pid_ > 0;
}

int DevServerProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &exitStatus_, 0);
        pid_ = -1;
    }
    // After the child is reaped, further calls return the code from the stored status.
    return exitCodeOf(exitStatus_);
}

ProcessOutcome DevServerProcess::runToEnd(const std::vector<std::string>& arguments,
                                          const std::filesystem::path& logFile) {
    // Unlike the constructor, no data folder, ports or port file are added: the caller gives the
    // whole command line, and the log is read only after the child has exited.
    const pid_t pid = spawnServer(arguments, logFile);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {exitCodeOf(status), readText(logFile)};
}

}  // namespace orvek::test
