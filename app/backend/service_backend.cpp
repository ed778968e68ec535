/*
 * Sends each endpoint call to one of the two origins and turns its outcome into the endpoint's own
 * result. send() gathers the client headers (request server only), the endpoint's headers and the
 * call's headers in that order, builds the address, starts the deadline, and dispatches on the
 * method. callJson() maps timeouts, transport failures, statuses outside 200-299 and undecodable
 * bodies to the endpoint's failures, while callResponse() returns the reply as it came.
 */
#include "backend/service_backend.h"

#include <stdexcept>

#include "platform/http_failure.h"
#include "platform/json_decode.h"

namespace orvek {

namespace {

QString withoutTrailingSlash(QString origin) {
    while (origin.endsWith(u'/')) {
        origin.chop(1);
    }
    return origin;
}

// Every byte that is not unreserved is percent-encoded, so that a value such
// as "+7..." or "a&b" arrives as it was.
QByteArray encodedQuery(const QStringList& keys, const QStringList& values) {
    // Pairs keys and values by index; address() checks beforehand that the counts match. "phone"
    // with "+7 1" gives "phone=%2B7%201".
    QByteArrayList pairs;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        pairs.append(QUrl::toPercentEncoding(keys[i]) + '=' + QUrl::toPercentEncoding(values[i]));
    }
    return pairs.join('&');
}

}  // namespace

ServiceBackend::ServiceBackend(HttpClient& http, ClientCredentials& credentials,
                               const Settings& settings, ServiceEndpoints endpoints)
    : http_(http),
      credentials_(credentials),
      requestOrigin_(withoutTrailingSlash(settings.requestOrigin)),
      websiteOrigin_(withoutTrailingSlash(settings.websiteOrigin)),
      endpoints_(std::move(endpoints)) {
}

const QString& ServiceBackend::origin(ServiceOrigin origin) const {
    return origin == ServiceOrigin::requestServer ? requestOrigin_ : websiteOrigin_;
}

QUrl ServiceBackend::address(const ServiceEndpoint& endpoint, const QStringList& query) const {
    // A mismatch throws before any credentials are fetched or request is sent.
    if (query.size() != endpoint.queryKeys.size()) {
        throw std::invalid_argument("query values do not fit the endpoint's keys");
    }
    QByteArray encoded = (origin(endpoint.origin) + endpoint.path).toUtf8();
    if (!query.isEmpty()) {
        encoded += '?' + encodedQuery(endpoint.queryKeys, query);
    }
    // StrictMode takes the already-encoded bytes without tolerant repair.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl ServiceBackend::installerAddress() const {
    return QUrl(websiteOrigin_ + kInstallerPath);
}

QUrl ServiceBackend::servicePageAddress() const {
    return QUrl(websiteOrigin_ + kServicePagePath);
}

QUrl ServiceBackend::serviceTileAddress(int tile) const {
    // Tile 3 gives the request origin followed by "/3".
    if (tile < 1 || tile > kServiceTileCount) {
        throw std::invalid_argument("no such service tile");
    }
    return QUrl(requestOrigin_ + u'/' + QString::number(tile));
}

QCoro::Task<nlohmann::json> ServiceBackend::callJson(ServiceEndpoint endpoint, ServiceCall call,
                                                     ServiceFailures failures, JsonKeep keep) {
    HttpResponse response;
    try {
        response = co_await send(std::move(endpoint), std::move(call));
    } catch (const HttpTimeout& timeout) {
        // A call that never left the computer uses notReached when the endpoint gives it,
        // otherwise the same failure as any other timeout.
        std::rethrow_exception(timeout.serverNotReached() && failures.notReached
                                   ? failures.notReached()
                                   : failures.timedOut());
    } catch (const HttpFailure& failure) {
        std::rethrow_exception(failure.serverNotReached() && failures.notReached
                                   ? failures.notReached()
                                   : failures.unreachable());
    }
    // A 404, for example, becomes failures.rejected with the whole reply.
    if (response.status < 200 || response.status > 299) {
        std::rethrow_exception(failures.rejected(response));
    }
    // A body that does not decode counts as unreachable, like a broken transfer.
    std::optional<nlohmann::json> value = decodeJson(response.body, keep);
    if (!value) {
        std::rethrow_exception(failures.unreachable());
    }
    co_return std::move(*value);
}

QCoro::Task<HttpResponse> ServiceBackend::callResponse(ServiceEndpoint endpoint, ServiceCall call) {
    co_return co_await send(std::move(endpoint), std::move(call));
}

void ServiceBackend::tellSucceeded(const HttpResponse& response) const {
    // Because send() calls this, every 2xx reply triggers the listener, from callJson() and
    // callResponse() alike, even when callJson() later fails to decode the body.
    if (response.status >= 200 && response.status <= 299 && succeeded_) {
        // A copy: the listener may replace itself.
        const std::function<void()> listener = succeeded_;
        listener();
    }
}

QCoro::Task<HttpResponse> ServiceBackend::send(ServiceEndpoint endpoint, ServiceCall call) {
    // Website calls skip the credentials, so only request-server calls can fail on the client's
    // identity.
    HttpHeaders headers;
    if (endpoint.origin == ServiceOrigin::requestServer) {
        headers = co_await credentials_.clientHeaders();
    }
    headers += endpoint.extraHeaders;
    headers += call.headers;
    // address() may still throw here, after the credentials were fetched but before any request.
    const QUrl url = address(endpoint, call.query);
    // The deadline starts after the credentials are fetched; the multipart call also gets the
    // endpoint's scope.
    const QDeadlineTimer deadline(endpoint.timeLimit);
    HttpResponse response;
    switch (endpoint.method) {
        case ServiceMethod::get:
            response = co_await http_.get(url, std::move(headers), deadline);
            break;
        case ServiceMethod::postJson:
            response = co_await http_.post(url, std::move(headers), std::move(call.json), deadline);
            break;
        case ServiceMethod::postMultipart:
            response = co_await http_.postMultipart(url, std::move(headers), std::move(call.parts),
                                                    deadline, endpoint.scope);
            break;
        default:
            throw std::logic_error("unknown service method");
    }
    tellSucceeded(response);
    co_return response;
}

}  // namespace orvek
