/*
 * Looks up the address of a position: builds a reverse-lookup URL on the configured base, sends
 * one GET carrying only a User-Agent header under a deadline, and hands a successful body to
 * nominatimDisplayName, while other statuses give no address.
 */
#include "requests/reverse_geocoder.h"

#include "platform/http_client.h"
#include "requests/nominatim_reply.h"

namespace orvek {
namespace {

// Fixed notation with 7 decimals, so 55.75 becomes "55.7500000" and an exponent form never reaches
// the query.
QString coordinate(double value) {
    return QString::number(value, 'f', 7);
}

}  // namespace

ReverseGeocoder::ReverseGeocoder(HttpClient& http, QString base,
                                 std::chrono::milliseconds timeLimit)
    : http_(http), base_(std::move(base)), timeLimit_(timeLimit) {
    while (base_.endsWith(u'/')) {
        base_.chop(1);
    }
}

QUrl ReverseGeocoder::address(double latitude, double longitude) const {
    // Built as text, so that the parameters go in this order.
    return QUrl(base_ + QStringLiteral("/reverse?format=jsonv2&lat=") + coordinate(latitude) +
                QStringLiteral("&lon=") + coordinate(longitude) +
                QStringLiteral("&accept-language=ru&zoom=18&addressdetails=1"));
}

QCoro::Task<std::optional<QString>> ReverseGeocoder::reverseGeocode(double latitude,
                                                                    double longitude) {
    // Named first: g++ 12 mishandles such temporaries in a co_await expression.
    const QUrl url = address(latitude, longitude);
    HttpHeaders headers{
        {QByteArrayLiteral("User-Agent"), QByteArrayLiteral("ORVEK-Service-Windows/1.0")}};
    // The deadline starts here and goes with the request, so the limit covers the whole get.
    const QDeadlineTimer deadline(timeLimit_);
    const HttpResponse response = co_await http_.get(url, std::move(headers), deadline);
    // Any status outside 200 to 299, such as 404 or 503, means no address rather than an
    // exception.
    if (response.status < 200 || response.status > 299) {
        co_return std::nullopt;
    }
    co_return nominatimDisplayName(response.body);
}

}  // namespace orvek
