/*
 * Wires every API onto three Routers that share one Store, FailurePlan and ServerClock, then runs
 * them. The constructor installs the handlers. bind opens the ports and must come before start,
 * which runs listen_after_bind on one thread per router. stop asks each server to stop, joins
 * those threads and stops the RustDesk ports. The admin router gets no FailurePlan and a fixed
 * body limit.
 */
#include "dev_server.h"

#include <chrono>
#include <stdexcept>

namespace orvek::devserver {

namespace {

// 1024 * 1024 = 1,048,576 bytes, used for the admin router whatever options.maxBodyBytes says.
constexpr std::size_t kAdminMaxBodyBytes = 1024 * 1024;

int bindPort(Router& router, const std::string& host, int port, const char* what) {
    httplib::Server& server = router.server();
    // Port 0 lets httplib pick a free port and return it. Otherwise a successful bind yields the
    // asked port and a failed one -1; both -1 and a non-positive pick throw.
    const int bound =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error(std::string("cannot open the ") + what + " port on " + host + ":" +
                                 std::to_string(port));
    }
    return bound;
}

}  // namespace

// Members are built in their declaration order in dev_server.h, so store_, failures_, clock_ and
// auth_ exist before the APIs that hold them. A negative confirmRustDeskAfterSeconds passes
// nullopt to SupportApi.
DevServer::DevServer(const ServerOptions& options)
    : options_(options),
      store_(options.dataFolder),
      auth_(store_),
      requestRouter_("request", options.maxBodyBytes, &failures_),
      websiteRouter_("website", options.maxBodyBytes, &failures_),
      adminRouter_("admin", kAdminMaxBodyBytes, nullptr),
      registration_(store_),
      push_(store_, auth_),
      serviceRequests_(store_, auth_),
      support_(store_, auth_, clock_,
               options.confirmRustDeskAfterSeconds >= 0
                   ? std::optional(std::chrono::seconds(options.confirmRustDeskAfterSeconds))
                   : std::nullopt),
      releases_(options.releaseKey, options.dataFolder, options.installer),
      admin_(store_, failures_, clock_) {
    registration_.install(requestRouter_);
    push_.install(requestRouter_);
    serviceRequests_.install(requestRouter_);
    support_.install(requestRouter_);
    nominatim_.install(requestRouter_);
    pages_.installServicePages(requestRouter_);
    pages_.installOverview(websiteRouter_);
    releases_.installVersionCheck(websiteRouter_);
    admin_.install(adminRouter_);
    releases_.installAdmin(adminRouter_);
}

DevServer::~DevServer() {
    // The listener threads use the routers, so they are joined here before those members are
    // destroyed.
    stop();
}

ListeningPorts DevServer::bind() {
    // The admin interface changes state without a token: never off this machine.
    const std::string adminHost = isLoopbackHost(options_.host) ? options_.host : "127.0.0.1";
    ListeningPorts ports;
    ports.request = bindPort(requestRouter_, options_.host, options_.requestPort, "request");
    ports.website = bindPort(websiteRouter_, options_.host, options_.websitePort, "website");
    ports.admin = bindPort(adminRouter_, adminHost, options_.adminPort, "admin");
    // Like the admin interface, only for this machine.
    if (options_.rustDeskIdPort >= 0) {
        ports.rustDeskId = rustDeskPorts_.listen(adminHost, options_.rustDeskIdPort, "RustDesk ID");
    }
    if (options_.rustDeskRelayPort >= 0) {
        ports.rustDeskRelay =
            rustDeskPorts_.listen(adminHost, options_.rustDeskRelayPort, "RustDesk relay");
    }
    return ports;
}

void DevServer::start(void (*onFailure)()) {
    rustDeskPorts_.start();
    for (Router* router : {&requestRouter_, &websiteRouter_, &adminRouter_}) {
        // A false return sets failed_ and calls onFailure on this thread. main passes
        // requestShutdown here, which wakes its sigwait.
        listeners_.emplace_back([this, router, onFailure] {
            if (!router->server().listen_after_bind()) {
                failed_ = true;
                onFailure();
            }
        });
    }
    // A stop before a server has begun listening would not reach it.
    for (Router* router : {&requestRouter_, &websiteRouter_, &adminRouter_}) {
        // A router whose listening failed never reports running, so failed_ ends the wait instead
        // of spinning forever.
        while (!router->server().is_running() && !failed_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void DevServer::stop() {
    for (Router* router : {&requestRouter_, &websiteRouter_, &adminRouter_}) {
        router->server().stop();
    }
    // Every server is asked to stop before any join, so the three wind down in parallel.
    for (std::thread& listener : listeners_) {
        listener.join();
    }
    // Clearing means a second stop finds no threads to join, such as the destructor's after main's
    // explicit stop.
    listeners_.clear();
    rustDeskPorts_.stop();
}

}  // namespace orvek::devserver
