/*
 * Accepts raw TCP connections on the test's event loop, splits each connection's bytes into HTTP
 * requests by the blank line and Content-Length, records each one and writes back a fixed 200 with
 * the set answer. Bytes that do not yet make a whole request wait in pending_ for their socket.
 * When holdBodiesOf() names a target, a socket whose incomplete request line holds it goes into
 * held_ with a capped read buffer. read() then leaves that socket alone until releaseHeld() lifts
 * the cap and reads again.
 */
#include "raw_request_recorder.h"

#include <QTcpSocket>
#include <utility>

namespace orvek::test {

namespace {

// Matches the header name case-insensitively, and trimmed() drops the '\r' that split('\n')
// leaves. A head without the header counts as a zero-length body, so a GET is complete at its
// blank line.
qsizetype contentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            return line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    return 0;
}

}  // namespace

bool RawRequestRecorder::start() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { read(socket); });
            // Both maps drop the socket on disconnect, so neither keeps a pointer to it once
            // deleteLater has run.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                pending_.erase(socket);
                held_.erase(socket);
                socket->deleteLater();
            });
        }
    });
    return server_.listen(QHostAddress::LocalHost);
}

QString RawRequestRecorder::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

bool RawRequestRecorder::holding() const {
    for (QTcpSocket* socket : held_) {
        // A held socket's buffer is capped at kHeldBytes, so reaching the cap means the client can
        // send no more for now.
        if (socket->bytesAvailable() >= kHeldBytes) {
            return true;
        }
    }
    return false;
}

void RawRequestRecorder::releaseHeld() {
    heldTarget_.clear();
    for (QTcpSocket* socket : std::exchange(held_, {})) {
        // Zero lifts the cap; read() then drains what piled up in the socket and in the kernel.
        socket->setReadBufferSize(0);
        read(socket);
    }
}

void RawRequestRecorder::read(QTcpSocket* socket) {
    if (held_.contains(socket)) {
        return;  // the socket's own buffer fills up to its limit, then the kernel's
    }
    QByteArray& pending = pending_[socket];
    pending += socket->readAll();
    // Loops because one read may bring several requests on the same connection; each complete one
    // gets its own answer.
    for (;;) {
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        const QByteArray head = pending.left(headEnd);
        const qsizetype bodyStart = headEnd + 4;
        const qsizetype bodyLength = contentLength(head);
        if (pending.size() < bodyStart + bodyLength) {
            // Only an incomplete request is held, matched on its first line alone, so a target
            // found in a header does not count.
            if (!heldTarget_.isEmpty() && head.left(head.indexOf('\n')).contains(heldTarget_)) {
                held_.insert(socket);
                socket->setReadBufferSize(kHeldBytes);
            }
            return;
        }
        requests_.push_back({head, pending.mid(bodyStart, bodyLength)});
        // Drops the consumed request so the next search starts at the following one.
        pending.remove(0, bodyStart + bodyLength);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(answer_.size()) + "\r\n\r\n" + answer_);
    }
}

}  // namespace orvek::test
