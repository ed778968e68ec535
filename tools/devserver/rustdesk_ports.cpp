/*
 * Opens TCP listeners and keeps them answering: listen() binds each socket and returns its port,
 * then start() runs one thread per listener that polls the socket together with a shared wake
 * pipe, accepting each connection and closing it at once. stop() sets the stop flag, writes one
 * byte to the pipe to end every blocked poll, joins the threads and closes the pipe. The
 * destructor stops the threads before closing the listeners. Every listen() must come before
 * start(), which only starts threads for the sockets already open.
 */
#include "rustdesk_ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orvek::devserver {

RustDeskPorts::~RustDeskPorts() {
    stop();
    for (int socket : sockets_) {
        ::close(socket);
    }
}

int RustDeskPorts::listen(const std::string& host, int port, const char* what) {
    // Closes the socket if one was made, then throws; it is typed to return int only so that each
    // failure path can read "return fail(...)".
    const auto fail = [&](int socket) -> int {
        if (socket >= 0) {
            ::close(socket);
        }
        throw std::runtime_error(std::string("cannot open the ") + what + " port on " + host + ":" +
                                 std::to_string(port));
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton takes numeric addresses only, so "localhost" is mapped by hand and any other name
    // fails here.
    if (inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address.sin_addr) !=
        1) {
        return fail(-1);
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return fail(socket);
    }
    // Lets a fixed port be bound again right after an earlier run while its old connections still
    // linger.
    const int reuse = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // getsockname reads back the bound address, so a port of 0 returns the port the kernel chose.
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, 16) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return fail(socket);
    }
    sockets_.push_back(socket);
    return ntohs(address.sin_port);
}

void RustDeskPorts::start() {
    if (sockets_.empty()) {
        return;
    }
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the RustDesk ports' wake pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    for (int socket : sockets_) {
        threads_.emplace_back([this, socket] {
            while (!stopping_) {
                pollfd waits[2] = {{socket, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
                // The wake byte is never read, so the pipe stays readable and one write wakes
                // every thread; a failed poll, such as one cut short by a signal, also goes back
                // to the loop test.
                if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
                    continue;
                }
                const int connection = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    ::close(connection);
                }
            }
        });
    }
}

void RustDeskPorts::stop() {
    // exchange makes a second call, such as the destructor's after an explicit stop(), return at
    // once.
    if (stopping_.exchange(true)) {
        return;
    }
    if (wakeWrite_ >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    // Closed only after the joins, because the threads poll wakeRead_ until they end.
    for (int end : {wakeRead_, wakeWrite_}) {
        if (end >= 0) {
            ::close(end);
        }
    }
    wakeRead_ = wakeWrite_ = -1;
}

}  // namespace orvek::devserver
