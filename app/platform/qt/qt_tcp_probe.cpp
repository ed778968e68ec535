/*
 * Answers whether a TCP connection to a host and port opens before a deadline, waiting on the
 * socket's state changes instead of blocking. Each attempt registers its ChangeWait in attempts_,
 * so close() can wake it, and the loop then sees closed_ and reports false.
 */
#include "platform/qt/qt_tcp_probe.h"

#include <QTcpSocket>

#include "platform/change_wait.h"

namespace orvek {

QCoro::Task<bool> QtTcpProbe::canConnect(QString host, quint16 port, QDeadlineTimer deadline) {
    if (closed_) {
        co_return false;
    }
    QTcpSocket socket;
    ChangeWait change;
    const auto notify = [&change] { change.notify(); };
    QObject::connect(&socket, &QTcpSocket::stateChanged, &socket, notify);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, notify);
    attempts_.insert(&change);
    socket.connectToHost(host, port);
    while (!closed_ && socket.state() != QAbstractSocket::ConnectedState &&
           socket.state() != QAbstractSocket::UnconnectedState) {
        if (!co_await change.next(deadline)) {
            break;
        }
    }
    // Removed before the frame ends, so close() never notifies a ChangeWait that no longer exists.
    attempts_.erase(&change);
    const bool connected = !closed_ && socket.state() == QAbstractSocket::ConnectedState;
    // Nothing was written, so nothing is sent before the connection goes.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    socket.abort();
    co_return connected;
}

void QtTcpProbe::close() {
    closed_ = true;
    for (ChangeWait* attempt : attempts_) {
        attempt->notify();
    }
}

}  // namespace orvek
