#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "failure_plan.h"

namespace orvek::devserver {

// One origin's HTTP server with the rules every endpoint shares: a body size
// limit, planned failures, HttpError turned into {"detail": ...}, 405 with
// "Allow" for a known path called with another method, a JSON body on every
// error, 500 for anything unexpected, and one log line per call that names the
// caller's token only by its fingerprint.
class Router {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Reads the body itself, as it arrives.
    using StreamedHandler = std::function<void(const httplib::Request&, httplib::Response&,
                                               const httplib::ContentReader&)>;

    // failures may be null: the origin then has no planned failures.
    Router(std::string name, std::size_t maxBodyBytes, FailurePlan* failures);

    void get(const std::string& path, Handler handler);
    void post(const std::string& path, Handler handler);
    // A POST whose handler reads the body; whatever it leaves unread is read
    // and dropped before the answer, also on a refusal, so that the
    // connection stays in step.
    void postStreamed(const std::string& path, StreamedHandler handler);

    httplib::Server& server() { return server_; }
    std::size_t maxBodyBytes() const { return maxBodyBytes_; }

private:
    Handler guarded(const std::string& path, Handler handler);
    // The failure planned for this call of the path, if one is due.
    std::optional<PlannedFailure> plannedFailure(const std::string& path);
    static void spoil(const std::optional<PlannedFailure>& failure, httplib::Response& response);
    void remember(const std::string& path, const std::string& method);
    httplib::Server::HandlerResponse completeError(const httplib::Request& request,
                                                   httplib::Response& response) const;
    void log(const httplib::Request& request, const httplib::Response& response) const;

    std::string name_;
    std::size_t maxBodyBytes_;
    FailurePlan* failures_;
    httplib::Server server_;
    // Filled before the server starts, only read afterwards.
    std::map<std::string, std::set<std::string>> methodsByPath_;
};

}  // namespace orvek::devserver
