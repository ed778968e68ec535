#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "admin_api.h"
#include "client_auth.h"
#include "failure_plan.h"
#include "nominatim_stand_in.h"
#include "push_api.h"
#include "registration_api.h"
#include "release_api.h"
#include "router.h"
#include "rustdesk_ports.h"
#include "server_clock.h"
#include "server_options.h"
#include "service_pages.h"
#include "service_request_api.h"
#include "store.h"
#include "support_api.h"

namespace orvek::devserver {

struct ListeningPorts {
    int request = 0;
    int website = 0;
    int admin = 0;
    // -1 when not asked for.
    int rustDeskId = -1;
    int rustDeskRelay = -1;
};

// The three origins (request server, website, admin) over one store. Each
// origin listens on its own thread with httplib's worker pool.
class DevServer {
public:
    explicit DevServer(const ServerOptions& options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Opens the three ports; throws when one cannot be opened.
    ListeningPorts bind();
    // Serves on background threads and returns once all three listen.
    // onFailure runs (on such a thread) when an origin stops listening by itself.
    void start(void (*onFailure)());
    void stop();
    bool failed() const { return failed_; }

private:
    ServerOptions options_;
    Store store_;
    FailurePlan failures_;
    ServerClock clock_;
    ClientAuth auth_;
    Router requestRouter_;
    Router websiteRouter_;
    Router adminRouter_;
    RegistrationApi registration_;
    PushApi push_;
    ServiceRequestApi serviceRequests_;
    SupportApi support_;
    NominatimStandIn nominatim_;
    ServicePages pages_;
    ReleaseApi releases_;
    AdminApi admin_;
    RustDeskPorts rustDeskPorts_;
    std::vector<std::thread> listeners_;
    std::atomic<bool> failed_ = false;
};

}  // namespace orvek::devserver
