#include "existing_instance.h"

#include <qcoro/qcorolocalsocket.h>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>

namespace orvek::host {

namespace {

constexpr qint64 kMaxPathBytes = 32768;

// Both name the same existing file, links resolved.
bool samePath(const QString& a, const QString& b) {
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(deadline.remainingTime());
}

}  // namespace

QCoro::Task<bool> activateExistingInstance(QString serverPath, QString ownExecutable,
                                           std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    QLocalSocket socket;
    // A local connection is made or refused at once; waiting is only for the
    // rare case where the server's backlog is full.
    socket.connectToServer(serverPath);
    if (socket.state() == QLocalSocket::ConnectingState) {
        co_await qCoro(socket).waitForConnected(remaining(deadline));
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        co_return false;
    }
    const QByteArray greeting = co_await qCoro(socket).readLine(kMaxPathBytes, remaining(deadline));
    if (!greeting.endsWith('\n') ||
        !samePath(QString::fromUtf8(greeting.chopped(1)), ownExecutable)) {
        co_return false;
    }
    socket.write("show\n");
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!co_await qCoro(socket).waitForBytesWritten(remaining(deadline))) {
            break;
        }
    }
    co_return socket.bytesToWrite() == 0;
}

}  // namespace orvek::host
