#pragma once

#include <httplib.h>

#include "client_auth.h"
#include "router.h"
#include "store.h"

namespace orvek::devserver {

// "/api/support/rustdesk-ready" tells whether an agent's RustDesk ID has
// reached the company's RustDesk server (here: marked through the admin
// interface); "/api/support/request" queues a remote-help connection, one
// waiting connection per device.
class SupportApi {
public:
    SupportApi(Store& store, const ClientAuth& auth) : store_(store), auth_(auth) {}

    void install(Router& router);

private:
    void rustDeskReady(const httplib::Request& request, httplib::Response& response) const;
    void requestSupport(const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& reader);

    Store& store_;
    const ClientAuth& auth_;
    std::size_t maxBodyBytes_ = 0;
};

}  // namespace orvek::devserver
