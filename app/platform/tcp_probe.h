#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QString>

namespace orvek {

// Whether a TCP server can be reached.
class TcpProbe {
public:
    virtual ~TcpProbe() = default;

    // Opens a connection to host:port before the deadline and closes it at
    // once without sending anything. False on any failure or at the deadline.
    virtual QCoro::Task<bool> canConnect(QString host, quint16 port, QDeadlineTimer deadline) = 0;
};

}  // namespace orvek
