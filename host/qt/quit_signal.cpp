/*
 * Turns SIGTERM and SIGINT into a call of onQuit_ from the Qt event loop. The signal handler
 * writes one byte into a Unix socket pair, and a QSocketNotifier on the other end reads it and
 * runs the callback. The sockets are file-scope, so only one instance can work per process.
 */
#include "quit_signal.h"

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace orvek::host {

namespace {

// [0] is written by the signal handler, [1] read by the event loop.
int signalSockets[2] = {-1, -1};

// Only ::write is called, which is allowed inside a signal handler; its result is ignored.
void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

QuitSignal::QuitSignal(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        return;  // the host still quits from its tray menu
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
        onQuit_();
    });
    setHandler(onQuitSignal);
}

QuitSignal::~QuitSignal() {
    if (!notifier_) {
        return;
    }
    // Default handling is restored before the sockets close, so a late signal cannot write to a
    // closed descriptor.
    setHandler(SIG_DFL);
    notifier_.reset();
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

}  // namespace orvek::host
