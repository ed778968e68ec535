#pragma once

#include <httplib.h>

#include "client_auth.h"
#include "router.h"
#include "store.h"

namespace orvek::devserver {

// "/api/push/messages": the messages for the named device, or for every
// device, newer than the client's "after_id", oldest first.
class PushApi {
public:
    PushApi(const Store& store, const ClientAuth& auth) : store_(store), auth_(auth) {}

    void install(Router& router);

private:
    void listMessages(const httplib::Request& request, httplib::Response& response) const;

    const Store& store_;
    const ClientAuth& auth_;
};

}  // namespace orvek::devserver
