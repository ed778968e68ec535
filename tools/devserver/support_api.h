#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "client_auth.h"
#include "router.h"
#include "server_clock.h"
#include "store.h"

namespace orvek::devserver {

// "/api/support/rustdesk-ready" tells whether an agent's RustDesk ID has
// reached the company's RustDesk server (here: marked through the admin
// interface); "/api/support/request" queues a remote-help connection, one
// waiting connection per device, for the device the token belongs to with the
// customer, computer, Windows user and session it registered.
//
// With confirmAfter (for demos, where no RustDesk server sees the agent), an
// ID that a registration of the asking device carried is marked as
// registered confirmAfter after it was first asked about; once only, so that
// an ID the admin unmarks stays unmarked. The delay runs on clock.
class SupportApi {
public:
    SupportApi(Store& store, const ClientAuth& auth, const ServerClock& clock,
               std::optional<std::chrono::seconds> confirmAfter = std::nullopt)
        : store_(store), auth_(auth), clock_(clock), confirmAfter_(confirmAfter) {}

    void install(Router& router);

private:
    void rustDeskReady(const httplib::Request& request, httplib::Response& response);
    bool confirmByItself(const Client& client, const std::string& rustDeskId);
    void requestSupport(const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& reader);

    Store& store_;
    const ClientAuth& auth_;
    const ServerClock& clock_;
    std::size_t maxBodyBytes_ = 0;
    std::optional<std::chrono::seconds> confirmAfter_;
    std::mutex confirmMutex_;
    std::map<std::string, ServerClock::TimePoint> firstAsked_;
    std::set<std::string> confirmed_;
};

}  // namespace orvek::devserver
