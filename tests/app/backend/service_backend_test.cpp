/*
 * Tests ServiceBackend against a loopback HTTP server provided by ServiceFixture. The tests cover
 * the headers each origin gets, the encoding of query values, how statuses, bodies and time limits
 * map to the three failure rules, an unreachable server, and the addresses built for endpoints and
 * pages. tellingFailures gives each rule its own message, and failureOf runs one call and returns
 * that message, so each expectation names the rule that fired.
 */
#include "backend/service_backend.h"

#include <stdexcept>

#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Failures that say which rule gave them.
ServiceFailures tellingFailures() {
    // In order: rejected with the status, timed out, unreachable. The expectations below match
    // each message to the case that produces it.
    return {
        [](const HttpResponse& response) {
            return std::make_exception_ptr(
                std::runtime_error("rejected " + std::to_string(response.status)));
        },
        [] { return std::make_exception_ptr(std::runtime_error("timed out")); },
        [] { return std::make_exception_ptr(std::runtime_error("unreachable")); },
    };
}

// runTask rethrows the task's exception. Only runtime_error is caught, and a call that succeeds
// gives "none".
std::string failureOf(QCoro::Task<nlohmann::json> call) {
    try {
        runTask(std::move(call));
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "none";
}

class ServiceBackendTest : public test::ServiceFixture {};

TEST_F(ServiceBackendTest, EachOriginGetsItsHeadersAndQueryValuesArriveAsTheyWere) {
    // All three routes share one reply; the test looks only at what the server received.
    const auto reply = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"ok": true})", "application/json");
    };
    server_.on("GET", "/api/requests/history", reply);
    server_.on("GET", "/api/app/version/windows_client", reply);
    server_.on("POST", "/api/app/register", reply);
    startServer();
    const ServiceEndpoints& endpoints = backend().endpoints();
    // A space, '&', '=' and non-ASCII letters must all be encoded in a query. The decoded
    // parameter has to come back equal to this string.
    const QString phone = "+7 701 & ещё=1";

    EXPECT_EQ(runTask(backend().callJson(endpoints.requestHistory, {.query = {phone}},
                                         tellingFailures())),
              nlohmann::json({{"ok", true}}));
    // The two values become current_build and ts, in this order, as the target check below shows.
    runTask(backend().callJson(endpoints.versionCheck, {.query = {"29", "1700000000"}},
                               tellingFailures()));
    runTask(backend().callJson(endpoints.registerApp, {.json = R"({"a":1})"}, tellingFailures()));

    const auto requests = server_.requests();
    // One request per call, stored in the order of the calls.
    ASSERT_EQ(requests.size(), 3u);
    // The token the backend should have sent is read from the same identity the fixture gave it.
    const QString token = runTask(identity_.clientToken());
    const auto header = [](const test::LoopbackServer::Request& request, const char* name) {
        const auto found = request.headers.find(name);
        return found != request.headers.end() ? found->second : std::string("(none)");
    };

    EXPECT_EQ(requests[0].params.find("phone")->second, phone.toStdString());
    EXPECT_EQ(header(requests[0], "X-Client-Token"), token.toStdString());

    // The raw target shows the exact query string for the version endpoint.
    EXPECT_EQ(requests[1].target, "/api/app/version/windows_client?current_build=29&ts=1700000000");
    EXPECT_EQ(header(requests[1], "X-Client-Token"), "(none)") << "the website gets no token";
    EXPECT_EQ(header(requests[1], "Accept"), "application/json");
    EXPECT_EQ(header(requests[1], "Cache-Control"), "no-cache");
    EXPECT_EQ(header(requests[1], "Pragma"), "no-cache");

    EXPECT_EQ(header(requests[2], "X-Client-Token"), token.toStdString());
    EXPECT_EQ(header(requests[2], "Content-Type"), "application/json");
    EXPECT_EQ(header(requests[2], "Accept"), "application/json");
    EXPECT_EQ(requests[2].body, R"({"a":1})");
}

// Shows that a 299 status is accepted as success and a 404 is rejected with its status. A body
// that is not JSON counts as unreachable, and an endpoint's own time limit ends a call that gets
// no reply.
TEST_F(ServiceBackendTest, StatusRuleAndTheEndpointsTimeLimit) {
    server_.on("GET", R"(/api/push/messages)",
               [](const httplib::Request& request, httplib::Response& response) {
                   const std::string after = request.get_param_value("after_id");
                   if (after == "404") {
                       response.status = 404;
                       response.set_content(R"({"detail": "gone"})", "application/json");
                   } else if (after == "1") {
                       response.set_content("<html>not json</html>", "text/html");
                   } else {
                       // 299 lies within 2xx, so its JSON array is returned as the result.
                       response.status = 299;
                       response.set_content("[1, 2]", "application/json");
                   }
               });
    // This route gets no timely reply, so only the 400 ms limit set below can end the call.
    server_.on("GET", "/api/support/rustdesk-ready", server_.hold());
    ServiceEndpoints endpoints;
    endpoints.rustDeskReady.timeLimit = 400ms;
    startServer(endpoints);
    // The third query value is the one the handler reads as after_id.
    const auto push = [this](const char* after) {
        return backend().callJson(backend().endpoints().pushMessages,
                                  {.query = {"windows_client", "device", after}},
                                  tellingFailures());
    };

    EXPECT_EQ(runTask(push("0")), nlohmann::json::array({1, 2}));
    EXPECT_EQ(failureOf(push("404")), "rejected 404");
    EXPECT_EQ(failureOf(push("1")), "unreachable") << "a body that is not JSON";
    EXPECT_EQ(failureOf(backend().callJson(backend().endpoints().rustDeskReady,
                                           {.query = {"123456789"}}, tellingFailures())),
              "timed out");
}

// A backend built on the fixture's http_ and identity_, but pointed at an origin that refuses
// connections, must report unreachable.
TEST_F(ServiceBackendTest, NoServerIsUnreachable) {
    startServer();
    Settings settings;
    settings.requestOrigin = test::LoopbackServer::refusingOrigin();
    ServiceBackend refused(http_, identity_, settings);
    EXPECT_EQ(failureOf(refused.callJson(refused.endpoints().registerApp, {}, tellingFailures())),
              "unreachable");
}

// Addresses are built without any request. Tile numbers 1 to 5 are valid and 6 throws. An endpoint
// whose query values are missing throws instead of yielding an address.
TEST_F(ServiceBackendTest, AddressesOfTheEndpointsAndPages) {
    startServer();
    const QString origin = server_.origin();
    // The single value of rustDeskReady becomes its rustdesk_id parameter.
    EXPECT_EQ(backend().address(backend().endpoints().rustDeskReady, {"123456789"}),
              QUrl(origin + "/api/support/rustdesk-ready?rustdesk_id=123456789"));
    EXPECT_EQ(backend().installerAddress(), QUrl(origin + "/downloads/ORVEK_Service_Setup.exe"));
    EXPECT_EQ(backend().servicePageAddress(), QUrl(origin + "/service"));
    EXPECT_EQ(backend().serviceTileAddress(1), QUrl(origin + "/1"));
    EXPECT_EQ(backend().serviceTileAddress(5), QUrl(origin + "/5"));
    EXPECT_THROW(backend().serviceTileAddress(6), std::invalid_argument);
    EXPECT_THROW(backend().address(backend().endpoints().requestHistory), std::invalid_argument)
        << "a query value missing";
}

}  // namespace
}  // namespace orvek
