/*
 * Declares the admin endpoints that AdminApi registers on a Router through install. Each private
 * handler reads the httplib request and fills the response. The class holds references to the
 * Store, FailurePlan and ServerClock, not copies, so those objects must outlive it. DevServer
 * declares them before admin_, so they are built first and destroyed last.
 */
#pragma once

#include <httplib.h>

#include "failure_plan.h"
#include "router.h"
#include "server_clock.h"
#include "store.h"

namespace orvek::devserver {

// The admin interface for demos and tests: JSON over HTTP on loopback only.
// See README.md for the calls.
class AdminApi {
public:
    AdminApi(Store& store, FailurePlan& failures, ServerClock& clock)
        : store_(store), failures_(failures), clock_(clock) {}

    void install(Router& router);

private:
    void state(httplib::Response& response) const;
    void queuePush(const httplib::Request& request, httplib::Response& response);
    void revoke(const httplib::Request& request, httplib::Response& response);
    void markRustDeskId(const httplib::Request& request, httplib::Response& response);
    void planFailure(const httplib::Request& request, httplib::Response& response);
    void setRequestStatus(const httplib::Request& request, httplib::Response& response);
    void closeSupport(const httplib::Request& request, httplib::Response& response);
    void advanceClock(const httplib::Request& request, httplib::Response& response);

    Store& store_;
    FailurePlan& failures_;
    ServerClock& clock_;
};

}  // namespace orvek::devserver
