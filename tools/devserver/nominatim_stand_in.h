#pragma once

#include <httplib.h>

#include "router.h"

namespace orvek::devserver {

// "/reverse" in the shape of Nominatim's jsonv2 reverse lookup, so that the
// client's location lookup works without the internet. Every position gets
// the same address near the shop; only the coordinates are echoed.
class NominatimStandIn {
public:
    void install(Router& router);

private:
    static void reverse(const httplib::Request& request, httplib::Response& response);
};

}  // namespace orvek::devserver
