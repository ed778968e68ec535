#pragma once

#include <httplib.h>

#include "router.h"
#include "store.h"

namespace orvek::devserver {

// "/api/app/register": the first registration of a device binds its client
// token; later ones must carry the same token from the same computer, Windows
// user and session.
class RegistrationApi {
public:
    explicit RegistrationApi(Store& store) : store_(store) {}

    void install(Router& router);

private:
    void registerClient(const httplib::Request& request, httplib::Response& response);

    Store& store_;
};

}  // namespace orvek::devserver
