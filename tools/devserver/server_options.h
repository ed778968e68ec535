#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvek::devserver {

struct ServerOptions {
    std::filesystem::path dataFolder;
    std::string host = "127.0.0.1";
    int requestPort = 18080;
    int websitePort = 18081;
    int adminPort = 18089;
    std::filesystem::path portFile;    // empty: none
    std::filesystem::path releaseKey;  // empty: release-dev.pem in the data folder, if any
    std::filesystem::path installer;   // empty: made-up installer bytes
    bool allowRemote = false;
    std::size_t maxBodyBytes = 64 * 1024 * 1024;
    // The RustDesk server's ID and relay ports, on loopback: -1 is none, 0
    // any free port.
    int rustDeskIdPort = -1;
    int rustDeskRelayPort = -1;
    // A RustDesk ID that a registration carried counts as registered this
    // many seconds after it was first asked about; -1 is never.
    int confirmRustDeskAfterSeconds = -1;
    bool showHelp = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const kUsage;

// The options of the command line (without the program name). Throws
// UsageError for unknown or malformed options and for a host that is not
// loopback without --allow-remote.
ServerOptions parseServerOptions(const std::vector<std::string>& arguments);

// 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackHost(const std::string& host);

}  // namespace orvek::devserver
