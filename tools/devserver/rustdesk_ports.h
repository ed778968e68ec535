#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orvek::devserver {

// Stands in for the RustDesk server's two TCP ports: accepts every
// connection and closes it at once, which is all the client's reachability
// check asks of them.
class RustDeskPorts {
public:
    RustDeskPorts() = default;
    ~RustDeskPorts();
    RustDeskPorts(const RustDeskPorts&) = delete;
    RustDeskPorts& operator=(const RustDeskPorts&) = delete;

    // Opens a listener on host:port (0: any free port) and gives the port;
    // throws when it cannot be opened.
    int listen(const std::string& host, int port, const char* what);
    // Accepts on every listener on background threads until stop().
    void start();
    void stop();

private:
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stopping_ = false;
};

}  // namespace orvek::devserver
