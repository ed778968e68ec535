#include "single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>

#include "host_log.h"

namespace orvek::host {

namespace {

constexpr const char* kInstanceName = "ORVEK_Service_Single_Instance";
// Longest request line a client may send ("show\n").
constexpr qint64 kMaxRequestBytes = 16;

}  // namespace

SingleInstance::SingleInstance(const QString& runtimeFolder)
    : lock_(QDir(runtimeFolder).filePath(QString(kInstanceName) + ".lock")),
      serverPath_(QDir(runtimeFolder).filePath(QString(kInstanceName) + ".socket")) {
    // A lock is stale only when its process has gone; age alone must not
    // hand the session to a second instance.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::acquire() {
    if (!lock_.tryLock(0)) {
        return false;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left here belongs to a crashed run.
    QLocalServer::removeServer(serverPath_);
    if (!server_->listen(serverPath_)) {
        qCWarning(lcHost) << "show requests cannot be received:" << server_->errorString();
        return true;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* connection = server_->nextPendingConnection()) {
            answer(connection);
        }
    });
    return true;
}

void SingleInstance::release() {
    server_.reset();
    lock_.unlock();
}

void SingleInstance::answer(QLocalSocket* connection) {
    QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    QObject::connect(connection, &QLocalSocket::readyRead, connection, [this, connection] {
        if (!connection->canReadLine() && connection->bytesAvailable() < kMaxRequestBytes) {
            return;
        }
        const bool show = connection->readLine(kMaxRequestBytes) == "show\n";
        connection->disconnectFromServer();
        if (show && onShowRequest_) {
            onShowRequest_();
        }
    });
    connection->write(QCoreApplication::applicationFilePath().toUtf8() + '\n');
}

}  // namespace orvek::host
