#pragma once

#include <set>

#include "platform/tcp_probe.h"

namespace orvek {

class ChangeWait;

class QtTcpProbe final : public TcpProbe {
public:
    QtTcpProbe() = default;
    QtTcpProbe(const QtTcpProbe&) = delete;
    QtTcpProbe& operator=(const QtTcpProbe&) = delete;

    // False once the probe is closed.
    QCoro::Task<bool> canConnect(QString host, quint16 port, QDeadlineTimer deadline) override;

    // Ends every connection attempt at once (each gives false) and starts no
    // more: the application is closing.
    void close();

private:
    // The attempts under way, woken by close().
    std::set<ChangeWait*> attempts_;
    bool closed_ = false;
};

}  // namespace orvek
