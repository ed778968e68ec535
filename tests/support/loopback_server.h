#pragma once

#include <httplib.h>

#include <QString>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvek::test {

// A real HTTP server on 127.0.0.1 for one test, answering on its own
// threads. Add handlers with on() before start(); every request they get is
// recorded, body and all, before the handler runs. Handlers see the request
// without its body.
class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        httplib::Headers headers;
        httplib::Params params;                         // the query, decoded
        std::string body;                               // empty for a multipart form
        std::vector<httplib::MultipartFormData> parts;  // a multipart form's, in order
    };

    LoopbackServer();
    // Lets held requests go, then stops the server.
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // method: "GET" or "POST"; pattern: a path or a regular expression.
    void on(const std::string& method, const std::string& pattern,
            httplib::Server::Handler handler);
    // Binds a free port and serves; false when that fails.
    bool start();
    // "http://127.0.0.1:PORT"
    QString origin() const;
    // Stops listening, so that connections are refused, or listens again on
    // the same port; false when that fails. Either may be asked twice.
    bool setRefusing(bool refusing);

    std::vector<Request> requests() const;

    // A handler that answers only when the server goes: for time-outs.
    httplib::Server::Handler hold();

    // A loopback origin on which nothing listens.
    static QString refusingOrigin();

private:
    bool listen();
    void record(Request request);

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<Request> requests_;
};

}  // namespace orvek::test
