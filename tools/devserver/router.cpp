/*
 * Wraps an httplib server under a name. Every GET or POST handler is wrapped so that an HttpError
 * becomes a detail reply and a FailurePlan, when one is given, can answer or spoil the next call
 * to a path. Each path's methods are remembered, so that an unknown method turns httplib's 404
 * into 405 with an Allow header. Each request is logged with a fingerprint of its client token,
 * never the token itself.
 */
#include "router.h"

#include <sys/socket.h>

#include <cstdio>
#include <exception>

#include "http_error.h"
#include "http_reply.h"
#include "token_digest.h"

namespace orvek::devserver {

namespace {

constexpr const char* kTokenHeader = "X-Client-Token";

// The detail text for error replies that carry no body of their own.
std::string errorText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Request body is too large";
        case 500:
            return "Internal Server Error";
        default:
            return "HTTP error " + std::to_string(status);
    }
}

}  // namespace

Router::Router(std::string name, std::size_t maxBodyBytes, FailurePlan* failures)
    : name_(std::move(name)), maxBodyBytes_(maxBodyBytes), failures_(failures) {
    // httplib refuses larger bodies itself, and that error then reaches completeError.
    server_.set_payload_max_length(maxBodyBytes);
    // httplib's default adds SO_REUSEPORT, which would let a second server
    // share a busy port instead of failing to start.
    server_.set_socket_options([](socket_t socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    // Runs for each error status and gives bare errors a detail body.
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& request, httplib::Response& response) {
            return completeError(request, response);
        }));
    // HttpError is caught inside the handlers, so only other exceptions reach this handler: they
    // are logged and become a 500.
    server_.set_exception_handler([this](const httplib::Request& request,
                                         httplib::Response& response, std::exception_ptr failure) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        std::fprintf(stderr, "[%s] %s %s failed: %s\n", name_.c_str(), request.method.c_str(),
                     request.path.c_str(), what.c_str());
        response.status = 500;
        // An empty body lets completeError write the generic 500 detail instead of keeping a
        // half-built answer.
        response.body.clear();
    });
    server_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        log(request, response);
    });
}

void Router::get(const std::string& path, Handler handler) {
    remember(path, "GET");
    server_.Get(path, guarded(path, std::move(handler)));
}

void Router::post(const std::string& path, Handler handler) {
    remember(path, "POST");
    server_.Post(path, guarded(path, std::move(handler)));
}

// Both registration functions record the method, so completeError can tell a wrong method from an
// unknown path, and the FailurePlan learns each path that exists.
void Router::remember(const std::string& path, const std::string& method) {
    methodsByPath_[path].insert(method);
    if (failures_ != nullptr) {
        failures_->addKnownPath(path);
    }
}

void Router::postStreamed(const std::string& path, StreamedHandler handler) {
    remember(path, "POST");
    server_.Post(path, [this, path, handler = std::move(handler)](
                           const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) {
        // Becomes true once the handler reads the body in either form.
        bool consumed = false;
        const httplib::ContentReader tracked(
            [&](httplib::ContentReceiver receiver) {
                consumed = true;
                return reader(std::move(receiver));
            },
            [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
                consumed = true;
                return reader(std::move(header), std::move(receiver));
            });
        // Reads off and discards any body the handler left unread, so the reply only follows the
        // whole request. It runs at most once.
        const auto drain = [&] {
            if (consumed) {
                return;
            }
            consumed = true;
            const auto discard = [](const char*, std::size_t) { return true; };
            if (request.is_multipart_form_data()) {
                // A multipart body can only be read with the header and data callbacks.
                reader([](const httplib::MultipartFormData&) { return true; }, discard);
            } else {
                reader(discard);
            }
        };
        const std::optional<PlannedFailure> failure = plannedFailure(path);
        // A planned status reply replaces the handler, which then never runs, but the body is
        // still drained.
        if (failure && failure->fault == PlannedFailure::Fault::status) {
            failure->answer(response);
            drain();
            return;
        }
        try {
            handler(request, response, tracked);
        } catch (const HttpError& error) {
            drain();
            replyDetail(response, error.status(), error.what());
        }
        // After a normal return this does nothing if the handler read the body.
        drain();
        spoil(failure, response);
    });
}

std::optional<PlannedFailure> Router::plannedFailure(const std::string& path) {
    return failures_ != nullptr ? failures_->take(path) : std::nullopt;
}

// Only successful answers are spoiled.
void Router::spoil(const std::optional<PlannedFailure>& failure, httplib::Response& response) {
    // An error reply is left as it is: its body is completed elsewhere.
    if (failure && response.status < 400) {
        failure->spoil(response);
    }
}

// The same wrapping without a body reader, because httplib has already read the body for these
// handlers.
Router::Handler Router::guarded(const std::string& path, Handler handler) {
    return [this, path, handler = std::move(handler)](const httplib::Request& request,
                                                      httplib::Response& response) {
        const std::optional<PlannedFailure> failure = plannedFailure(path);
        if (failure && failure->fault == PlannedFailure::Fault::status) {
            failure->answer(response);
            return;
        }
        try {
            handler(request, response);
        } catch (const HttpError& error) {
            replyDetail(response, error.status(), error.what());
        }
        spoil(failure, response);
    };
}

httplib::Server::HandlerResponse Router::completeError(const httplib::Request& request,
                                                       httplib::Response& response) const {
    if (!response.body.empty()) {
        return httplib::Server::HandlerResponse::Unhandled;  // the endpoint's own answer
    }
    // httplib answers 404 for a known path called with a wrong method. A path registered only for
    // POST and called with GET becomes 405 with "Allow: POST".
    if (response.status == 404) {
        const auto known = methodsByPath_.find(request.path);
        if (known != methodsByPath_.end()) {
            std::string allowed;
            for (const std::string& method : known->second) {
                allowed += (allowed.empty() ? "" : ", ") + method;
            }
            response.status = 405;
            response.set_header("Allow", allowed);
        }
    }
    // The status may have just changed from 404 to 405, so the text is looked up after that.
    replyDetail(response, response.status, errorText(response.status));
    return httplib::Server::HandlerResponse::Handled;
}

void Router::log(const httplib::Request& request, const httplib::Response& response) const {
    const std::string token = request.get_header_value(kTokenHeader);
    // Calls without the header are logged as "-".
    const std::string caller = token.empty() ? "-" : tokenFingerprint(token);
    std::fprintf(stderr, "[%s] %d %s %s token=%s\n", name_.c_str(), response.status,
                 request.method.c_str(), request.path.c_str(), caller.c_str());
}

}  // namespace orvek::devserver
