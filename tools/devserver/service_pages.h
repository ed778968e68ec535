#pragma once

#include <httplib.h>

#include <string>

#include "router.h"

namespace orvek::devserver {

// The company's public pages: one page per service, "/1" to "/5", on the
// request server (the client's information tiles open them), and the service
// overview "/service" on the website.
class ServicePages {
public:
    void installServicePages(Router& requestRouter);
    void installOverview(Router& websiteRouter);
};

}  // namespace orvek::devserver
