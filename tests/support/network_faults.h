#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace orvek::test {

// The ways a server call can fail on the network, for a table per call.
enum class NetworkFault {
    refused,             // nothing listens: LoopbackServer::setRefusing
    closedAfterHeaders,  // 200 with a body promised, then the connection closes
    closedMidBody,       // half of the body, then the connection closes
    slowBody,            // the body a byte at a time, slower than the call's limit
    emptyBody,           // 200 with nothing in it
    overCap,             // a good body padded to one byte over the client's reply cap
};

struct NamedNetworkFault {
    NetworkFault fault;
    const char* name;
};

inline constexpr NamedNetworkFault kNetworkFaults[] = {
    {NetworkFault::refused, "refused"},
    {NetworkFault::closedAfterHeaders, "closed after the headers"},
    {NetworkFault::closedMidBody, "closed mid-body"},
    {NetworkFault::slowBody, "body slower than the limit"},
    {NetworkFault::emptyBody, "empty body"},
    {NetworkFault::overCap, "one byte over the reply cap"},
};

// Answers with status 200 and `body`, a reply the call would take, spoiled
// by the fault (every one but `refused`). A slow body takes `slowFor`.
void answerWithFault(httplib::Response& response, NetworkFault fault, const std::string& body,
                     std::chrono::milliseconds slowFor);

}  // namespace orvek::test
