#pragma once

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <set>

namespace orvek {

class CurlTransfer;

// Sets libcurl up, once per process, before its first handle: with the first
// request, not at start-up, where its TLS library's set-up has no place.
// False when it cannot be.
bool curlReady();

// libcurl's multi interface driven by the Qt event loop: a socket notifier
// for each socket curl watches and one timer for curl's own time-outs, so
// nothing ever waits. Every transfer goes through the one multi handle and
// so shares its connections. Curl's callbacks only record work; a transfer
// learns that it ended from the event loop (CurlTransfer::finish).
class CurlMulti {
public:
    CurlMulti();
    // Transfers still running end as abandoned.
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // Starts the transfer; throws HttpFailure when curl refuses it.
    void add(CurlTransfer& transfer);
    // Takes a running transfer out; nothing happens to it afterwards.
    void remove(CurlTransfer& transfer);
    // Takes every running transfer out; each ends as abandoned.
    void abandonAll();

private:
    // Made with the first transfer; false when it cannot be.
    bool ready();
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    QSocketNotifier* notifier(curl_socket_t socket, QSocketNotifier::Type type, int events);
    void act(curl_socket_t socket, int events);
    void finishEnded();

    CURLM* multi_ = nullptr;
    QTimer timer_;
    // Parent of every socket notifier: a notifier that curl lets go while it
    // fires is deleted later, and at the latest with this object.
    QObject notifiers_;
    std::map<curl_socket_t, SocketWatch> watches_;
    std::set<CurlTransfer*> running_;
};

}  // namespace orvek
