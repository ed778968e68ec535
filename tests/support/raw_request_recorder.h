#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <map>
#include <set>
#include <vector>

class QTcpSocket;

namespace orvek::test {

// A plain TCP server on 127.0.0.1, served by the test's own event loop,
// that keeps the exact bytes of every request and answers each with 200 and
// a JSON body (an empty object unless set), keeping the connection open.
class RawRequestRecorder {
public:
    struct Request {
        QByteArray head;  // the request line and header lines, up to the blank line
        QByteArray body;  // as many bytes as its Content-Length says
    };

    // Listens on a free port; false when that fails.
    bool start();
    // "http://127.0.0.1:PORT"
    QString origin() const;

    void setAnswer(const QByteArray& json) { answer_ = json; }

    const std::vector<Request>& requests() const { return requests_; }
    int connections() const { return connections_; }

    // A request whose request line holds `target` is taken in only up to
    // about kHeldBytes of its body, so that the client's sending stalls,
    // until releaseHeld(). The bodies of others come in as they arrive.
    void holdBodiesOf(const QByteArray& target) { heldTarget_ = target; }
    // True once a held request has taken in all it may.
    bool holding() const;
    void releaseHeld();

    static constexpr qint64 kHeldBytes = 64 * 1024;

private:
    void read(QTcpSocket* socket);

    QByteArray answer_ = "{}";
    QByteArray heldTarget_;
    std::set<QTcpSocket*> held_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<Request> requests_;
    int connections_ = 0;
    // Last: its sockets, which may still signal as they go, go first.
    QTcpServer server_;
};

}  // namespace orvek::test
