#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace orvek::host {

// One host per login session. The lock file in the user's runtime folder
// plays the part of the session-local mutex; next to it, a local server that
// only this user can reach takes the show requests of later starts.
//
// Protocol of the server: it greets each connection with the full path of
// its executable and a line feed; a client of the same executable answers
// "show" and a line feed, and the host brings its window to the front.
class SingleInstance {
public:
    explicit SingleInstance(const QString& runtimeFolder);
    ~SingleInstance();

    // True when this process is now the instance; it then listens for show
    // requests.
    bool acquire();
    void release();
    // Requests that come before a handler is set are dropped.
    void setShowRequestHandler(std::function<void()> handler) {
        onShowRequest_ = std::move(handler);
    }

    // Where a later start finds the running instance.
    QString serverPath() const { return serverPath_; }

private:
    void answer(class QLocalSocket* connection);

    QLockFile lock_;
    QString serverPath_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onShowRequest_;
};

}  // namespace orvek::host
