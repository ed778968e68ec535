/*
 * Spoils a good reply body in one of the ways NetworkFault lists by choosing how httplib sends it.
 * It uses a content provider that writes part or none of the body and then returns false, one that
 * writes a byte per call after a pause, an empty content, or one padded past the HTTP client's
 * reply cap. The status is 200 in every case, so only the delivery of the body differs.
 */
#include "network_faults.h"

#include <algorithm>
#include <thread>

#include "platform/curl/curl_http_client.h"

namespace orvek::test {

void answerWithFault(httplib::Response& response, NetworkFault fault, const std::string& body,
                     std::chrono::milliseconds slowFor) {
    response.status = 200;
    switch (fault) {
        // For this fault the server is made not to listen, so the response is left as it is.
        case NetworkFault::refused:
            return;
        case NetworkFault::closedAfterHeaders:
        case NetworkFault::closedMidBody: {
            // closedMidBody sends half, e.g. 10 of a 20-byte body, and closedAfterHeaders sends
            // none. The declared length stays the full size, so the client is left short.
            const std::size_t sent = fault == NetworkFault::closedMidBody ? body.size() / 2 : 0;
            // Returning false closes the connection with the body unfinished.
            response.set_content_provider(
                body.size(), "application/json",
                [body, sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                    if (sent > 0) {
                        sink.write(body.data(), sent);
                    }
                    return false;
                });
            return;
        }
        case NetworkFault::slowBody: {
            // Spreads slowFor over the bytes: 2000 ms over a 100-byte body pauses 20 ms before
            // each byte. The max with 1 keeps an empty body from dividing by zero.
            const auto pause = slowFor / static_cast<long>(std::max<std::size_t>(body.size(), 1));
            response.set_content_provider(
                body.size(), "application/json",
                [body, pause](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(pause);
                    return sink.write(body.data() + offset, 1);
                });
            return;
        }
        case NetworkFault::emptyBody:
            response.set_content("", "application/json");
            return;
        case NetworkFault::overCap: {
            // Trailing spaces keep it JSON: only the cap can refuse it.
            const std::size_t length =
                static_cast<std::size_t>(CurlHttpClient::kMaxResponseBytes) + 1;
            // The body goes first, then spaces in chunks of up to 64 KiB until offset reaches
            // length. With a 10-byte body and a cap of 100, it sends 10 bytes, then 91 spaces.
            response.set_content_provider(
                length, "application/json",
                [body, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset < body.size()) {
                        return sink.write(body.data() + offset, body.size() - offset);
                    }
                    static const std::string padding(64 * 1024, ' ');
                    return sink.write(padding.data(), std::min(padding.size(), length - offset));
                });
            return;
        }
    }
}

}  // namespace orvek::test
