/*
 * Runs an httplib server on a thread of its own and records each request under a mutex before its
 * handler sees it. on() wraps each handler: a GET is recorded as it arrives, while a POST body is
 * read in full, as a plain body or as multipart parts, before the handler runs. start() binds a
 * free port and listen() starts the serving thread. setRefusing() stops that thread or binds the
 * same port again. hold() waits on the same mutex and condition that the destructor signals.
 */
#include "loopback_server.h"

#include <QTcpServer>
#include <chrono>

namespace orvek::test {

LoopbackServer::LoopbackServer() {
    // An answer goes out in several writes; without this each waits for the
    // client's delayed acknowledgement of the one before.
    server_.set_tcp_nodelay(true);
}

// stopping_ is set under the lock before notifying, so a handler in hold() either sees it at once
// or is already waiting and is woken. Without this it would sit out up to 30 seconds.
LoopbackServer::~LoopbackServer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackServer::on(const std::string& method, const std::string& pattern,
                        httplib::Server::Handler handler) {
    // Only the exact string "GET" takes the GET route; any other method string is registered as
    // POST.
    if (method == "GET") {
        server_.Get(pattern, [this, handler = std::move(handler)](const httplib::Request& request,
                                                                  httplib::Response& response) {
            record({request.method, request.target, request.headers, request.params, {}, {}});
            handler(request, response);
        });
        return;
    }
    // This POST form, with a ContentReader, leaves the body unread, so the handler's request has
    // none; only the recorded copy gets it.
    server_.Post(pattern, [this, handler = std::move(handler)](const httplib::Request& request,
                                                               httplib::Response& response,
                                                               const httplib::ContentReader& read) {
        Request copy{request.method, request.target, request.headers, request.params, {}, {}};
        if (request.is_multipart_form_data()) {
            read(
                [&copy](const httplib::MultipartFormData& part) {
                    copy.parts.push_back(part);
                    return true;
                },
                [&copy](const char* data, size_t length) {
                    // The header callback above has just started the current part, so each data
                    // chunk is appended to back().
                    copy.parts.back().content.append(data, length);
                    return true;
                });
        } else {
            read([&copy](const char* data, size_t length) {
                copy.body.append(data, length);
                return true;
            });
        }
        record(std::move(copy));
        handler(request, response);
    });
}

// Handlers run on server threads while the test calls requests() from its own, so both sides take
// the lock.
void LoopbackServer::record(Request request) {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

bool LoopbackServer::start() {
    // The port is kept so that setRefusing(false) can bind the same one again; a failed bind gives
    // no positive port.
    port_ = server_.bind_to_any_port("127.0.0.1");
    return port_ > 0 && listen();
}

bool LoopbackServer::listen() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Polls up to 500 times at 10 ms, about five seconds, for the serving thread to accept
    // connections.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return server_.is_running();
}

bool LoopbackServer::setRefusing(bool refusing) {
    // Already in the asked state, which is why asking twice succeeds.
    if (refusing != server_.is_running()) {
        return true;
    }
    if (refusing) {
        server_.stop();
        if (thread_.joinable()) {
            thread_.join();
        }
        return true;
    }
    // Rebinding the same port fails if another process has taken it in the meantime.
    return server_.bind_to_port("127.0.0.1", port_) && listen();
}

QString LoopbackServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    const std::lock_guard lock(mutex_);
    // A copy, so that callers read it without holding the lock while handlers keep recording.
    return requests_;
}

httplib::Server::Handler LoopbackServer::hold() {
    return [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        // Ends at 30 seconds or when the destructor sets stopping_, then answers 504; a client
        // with a shorter limit has timed out by then.
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
        response.status = 504;
    };
}

// Borrows a free port from the system and closes it at once; nothing listens there unless another
// process claims it meanwhile.
QString LoopbackServer::refusingOrigin() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace orvek::test
