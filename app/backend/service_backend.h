#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>

#include "backend/client_credentials.h"
#include "backend/service_endpoints.h"
#include "platform/http_client.h"
#include "platform/json_decode.h"
#include "platform/settings.h"

namespace orvek {

// The variable parts of one call.
struct ServiceCall {
    // Values for the endpoint's query keys, in their order.
    QStringList query = {};
    // The body of a JSON POST.
    QByteArray json = {};
    // The parts of a multipart POST.
    std::vector<MultipartPart> parts = {};
    // Sent after the endpoint's own headers.
    HttpHeaders headers = {};
};

// How one endpoint turns a call that did not succeed into its own failure.
struct ServiceFailures {
    // A status outside 200-299.
    std::function<std::exception_ptr(const HttpResponse& response)> rejected;
    // The endpoint's time limit passed.
    std::function<std::exception_ptr()> timedOut;
    // No complete response, or a body that is not JSON.
    std::function<std::exception_ptr()> unreachable;
    // Nothing of the call left the computer (HttpFailure::serverNotReached);
    // when not given, such a call counts as timed out or unreachable.
    std::function<std::exception_ptr()> notReached = nullptr;
};

// The shared base of every call to the company's server: the addresses of
// the two origins, the endpoint's time limit for the whole call, its headers
// and the client headers on the request server, and the status rule. Each
// endpoint's function builds on callJson().
class ServiceBackend {
public:
    // The HTTP client and the credentials must outlive the backend and every
    // call it starts.
    ServiceBackend(HttpClient& http, ClientCredentials& credentials, const Settings& settings,
                   ServiceEndpoints endpoints = {});

    const ServiceEndpoints& endpoints() const { return endpoints_; }

    // The endpoint's full address with its query values percent-encoded;
    // throws std::invalid_argument when the values do not fit its keys.
    QUrl address(const ServiceEndpoint& endpoint, const QStringList& query = {}) const;
    QUrl installerAddress() const;
    QUrl servicePageAddress() const;
    // tile: 1 to kServiceTileCount.
    QUrl serviceTileAddress(int tile) const;

    // The decoded JSON body of a reply with a status from 200 to 299;
    // otherwise throws what failures gives. A failure of the client
    // credentials reaches the caller unchanged. keep, when given, decides
    // while the body is read what of it is built (decodeJson).
    QCoro::Task<nlohmann::json> callJson(ServiceEndpoint endpoint, ServiceCall call,
                                         ServiceFailures failures, JsonKeep keep = nullptr);

    // The reply whatever its status, for an endpoint whose statuses mean
    // more than success or failure. Throws HttpTimeout and HttpFailure as
    // the HTTP client does, and the credentials' failures.
    QCoro::Task<HttpResponse> callResponse(ServiceEndpoint endpoint, ServiceCall call);

    // Called after every call that got a status from 200 to 299: the server
    // can be reached again. Empty to stop.
    void setSucceededListener(std::function<void()> listener) { succeeded_ = std::move(listener); }

private:
    QCoro::Task<HttpResponse> send(ServiceEndpoint endpoint, ServiceCall call);
    const QString& origin(ServiceOrigin origin) const;
    void tellSucceeded(const HttpResponse& response) const;

    HttpClient& http_;
    ClientCredentials& credentials_;
    QString requestOrigin_;
    QString websiteOrigin_;
    ServiceEndpoints endpoints_;
    std::function<void()> succeeded_;
};

}  // namespace orvek
