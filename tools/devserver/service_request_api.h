#pragma once

#include <httplib.h>

#include "client_auth.h"
#include "router.h"
#include "store.h"

namespace orvek::devserver {

// "/api/requests/service" takes a service request with its attachments;
// "/api/requests/history" lists the requests of the caller's phone number.
class ServiceRequestApi {
public:
    ServiceRequestApi(Store& store, const ClientAuth& auth) : store_(store), auth_(auth) {}

    void install(Router& router);

private:
    void submit(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader& reader);
    void history(const httplib::Request& request, httplib::Response& response) const;

    Store& store_;
    const ClientAuth& auth_;
    std::size_t maxBodyBytes_ = 0;
};

}  // namespace orvek::devserver
