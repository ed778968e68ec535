#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace orvek::host {

// Another process's way to ask the host to quit, as the tray's "Закрыть"
// does: SIGTERM (and Ctrl+C, SIGINT). The signal handler only writes a byte
// to a socket pair; the quit itself runs from the event loop. One per process.
class QuitSignal {
public:
    explicit QuitSignal(std::function<void()> onQuit);
    ~QuitSignal();
    QuitSignal(const QuitSignal&) = delete;
    QuitSignal& operator=(const QuitSignal&) = delete;

private:
    std::function<void()> onQuit_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace orvek::host
