/*
 * Checks each endpoint record of ServiceBackend, and what a loopback server actually receives when
 * the backend makes that call. A table gives one row per ServiceEndpoints member, holding its
 * method, its origin (website or request server), its path and query names, the headers it must
 * send, its time limit and its deadline scope. Each row's path is registered on its server with an
 * empty-object reply. Each endpoint is then called through callJson, and the last request recorded
 * on that server is compared with the row. Both servers must be started, and their origins put
 * into Settings, before the backend is built.
 */
#include "backend/service_endpoints.h"

#include <stdexcept>

#include "backend/service_backend.h"
#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using std::chrono::seconds;
using test::runTask;

using Headers = std::vector<std::pair<std::string, std::string>>;

// Builds a ServiceFailures whose three handlers each return an exception_ptr to the same kind of
// runtime_error; the first handler ignores the HttpResponse it is given.
ServiceFailures anyFailure() {
    const auto failed = [] { return std::make_exception_ptr(std::runtime_error("failed")); };
    return {[failed](const HttpResponse&) { return failed(); }, failed, failed};
}

// The names of a request target's query, in their order.
std::vector<std::string> queryKeys(const std::string& target) {
    std::vector<std::string> keys;
    // The query is everything after the first '?'; a target without one has no keys.
    const std::size_t question = target.find('?');
    if (question == std::string::npos) {
        return keys;
    }
    // Empty pieces from "&&" or a trailing '&' are skipped. Each piece contributes its text before
    // the first '=', or the whole piece when it has none: "/p?a=1&&b" gives {"a", "b"}.
    for (const QString& pair :
         QString::fromStdString(target.substr(question + 1)).split(u'&', Qt::SkipEmptyParts)) {
        keys.push_back(pair.section(u'=', 0, 0).toStdString());
    }
    return keys;
}

// A missing header reads as "(none)", so a test can assert absence with a plain comparison and a
// failure prints something visible.
std::string header(const test::LoopbackServer::Request& request, const std::string& name) {
    const auto found = request.headers.find(name);
    return found != request.headers.end() ? found->second : std::string("(none)");
}

// The contract with the company's server, with the product's own endpoint
// values: each call as the server's side receives it, the request server and
// the website each a loopback server of its own.
class ServiceEndpointsTest : public test::ServiceFixture {
protected:
    // Second loopback server, taking the website origin's calls; the fixture's server_ takes the
    // request server's.
    test::LoopbackServer website_;
};

TEST_F(ServiceEndpointsTest, EveryCallReachesItsOriginAsTheServerExpectsIt) {
    // One row per endpoint: a member pointer into ServiceEndpoints plus what that endpoint must
    // hold and send. The scope defaults to wholeCall; only the two multipart rows set
    // untilHeaders.
    const struct {
        ServiceEndpoint ServiceEndpoints::*endpoint;
        ServiceMethod method;
        bool onWebsite;
        std::string path;
        std::vector<std::string> queryKeys;
        Headers headers;
        seconds timeLimit;
        DeadlineScope scope = DeadlineScope::wholeCall;
    } rows[] = {
        {&ServiceEndpoints::registerApp,
         ServiceMethod::postJson,
         false,
         "/api/app/register",
         {},
         {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
         seconds(15)},
        {&ServiceEndpoints::pushMessages,
         ServiceMethod::get,
         false,
         "/api/push/messages",
         {"target", "device_id", "after_id"},
         {{"Accept", "application/json"}},
         seconds(10)},
        {&ServiceEndpoints::serviceRequest,
         ServiceMethod::postMultipart,
         false,
         "/api/requests/service",
         {},
         {},
         seconds(60),
         DeadlineScope::untilHeaders},
        {&ServiceEndpoints::requestHistory,
         ServiceMethod::get,
         false,
         "/api/requests/history",
         {"phone"},
         {},
         seconds(25)},
        {&ServiceEndpoints::supportRequest,
         ServiceMethod::postMultipart,
         false,
         "/api/support/request",
         {},
         {},
         seconds(30),
         DeadlineScope::untilHeaders},
        {&ServiceEndpoints::rustDeskReady,
         ServiceMethod::get,
         false,
         "/api/support/rustdesk-ready",
         {"rustdesk_id"},
         {},
         seconds(6)},
        {&ServiceEndpoints::versionCheck,
         ServiceMethod::get,
         true,
         "/api/app/version/windows_client",
         {"current_build", "ts"},
         {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}},
         seconds(8)},
    };
    // Every route answers with an empty JSON object, which is what each callJson below is expected
    // to return.
    const auto reply = [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    };
    for (const auto& row : rows) {
        // JSON and multipart posts both register as POST routes.
        const std::string method = row.method == ServiceMethod::get ? "GET" : "POST";
        (row.onWebsite ? website_ : server_).on(method, row.path, reply);
    }
    // Both servers must be listening before their origins are read into Settings.
    ASSERT_TRUE(server_.start());
    ASSERT_TRUE(website_.start());
    Settings settings;
    settings.requestOrigin = server_.origin();
    settings.websiteOrigin = website_.origin();
    ServiceBackend backend(http_, identity_, settings);
    // The identity's client token, which every request-server call must carry in X-Client-Token.
    const std::string token = runTask(identity_.clientToken()).toStdString();

    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const ServiceEndpoint& endpoint = backend.endpoints().*row.endpoint;
        EXPECT_EQ(endpoint.method, row.method);
        EXPECT_EQ(endpoint.origin,
                  row.onWebsite ? ServiceOrigin::website : ServiceOrigin::requestServer);
        EXPECT_EQ(endpoint.timeLimit, row.timeLimit);
        EXPECT_EQ(endpoint.scope, row.scope);

        ServiceCall call;
        // The call supplies only the values (1, 2, 3, …), one per expected name, so the query
        // names checked below must come from the backend itself.
        for (std::size_t i = 0; i < row.queryKeys.size(); ++i) {
            call.query.append(QString::number(i + 1));
        }
        // Gives each POST a body of its own kind: a small JSON object, or a single multipart part
        // named description.
        if (row.method == ServiceMethod::postJson) {
            call.json = R"({"probe":1})";
        } else if (row.method == ServiceMethod::postMultipart) {
            call.parts.push_back({"description", "probe", std::nullopt, {}});
        }
        ASSERT_EQ(runTask(backend.callJson(endpoint, call, anyFailure())),
                  nlohmann::json::object());

        // Only the last request on the row's own server is examined, so requests from earlier rows
        // don't interfere.
        const auto requests = (row.onWebsite ? website_ : server_).requests();
        ASSERT_FALSE(requests.empty());
        const test::LoopbackServer::Request& received = requests.back();
        EXPECT_EQ(received.method, row.method == ServiceMethod::get ? "GET" : "POST");
        // When there is no '?', find gives npos and substr keeps the whole target.
        EXPECT_EQ(received.target.substr(0, received.target.find('?')), row.path);
        EXPECT_EQ(queryKeys(received.target), row.queryKeys);
        for (const auto& [name, value] : row.headers) {
            EXPECT_EQ(header(received, name), value) << name;
        }
        if (row.method == ServiceMethod::postMultipart) {
            // rfind at position 0 checks that Content-Type starts with multipart/form-data, which
            // leaves room for the boundary parameter after it.
            EXPECT_EQ(header(received, "Content-Type").rfind("multipart/form-data", 0), 0u);
            EXPECT_EQ(received.parts.size(), 1u);
        }
        // Website calls must send no client token, and request-server calls must send the
        // identity's token. No call may set a User-Agent.
        EXPECT_EQ(header(received, "X-Client-Token"), row.onWebsite ? "(none)" : token);
        EXPECT_EQ(header(received, "User-Agent"), "(none)");
    }
    // Six rows target the request server and one the website, so these counts show each call was
    // made exactly once.
    EXPECT_EQ(server_.requests().size(), 6u);
    EXPECT_EQ(website_.requests().size(), 1u);

    // Addresses the client names without calling them itself.
    EXPECT_EQ(backend.installerAddress(),
              QUrl(website_.origin() + "/downloads/ORVEK_Service_Setup.exe"));
    EXPECT_EQ(backend.servicePageAddress(), QUrl(website_.origin() + "/service"));
    // Tiles 1 to 5 are addressed as the request-server origin, a '/', and the number, e.g. origin
    // + "/3".
    for (int tile = 1; tile <= 5; ++tile) {
        EXPECT_EQ(backend.serviceTileAddress(tile),
                  QUrl(server_.origin() + '/' + QString::number(tile)));
    }
}

}  // namespace
}  // namespace orvek
