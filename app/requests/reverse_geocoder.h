#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace orvek {

class HttpClient;

// The address of a position from OpenStreetMap's Nominatim service. The
// call carries only its "User-Agent": Nominatim is not the company's server,
// so it gets no client headers.
class ReverseGeocoder {
public:
    // For the whole call.
    static constexpr std::chrono::milliseconds kTimeLimit{12'000};

    // http must outlive every lookup; base: the service's origin (and path).
    ReverseGeocoder(HttpClient& http, QString base,
                    std::chrono::milliseconds timeLimit = kTimeLimit);

    // The lookup's address for the position, coordinates with 7 decimals.
    QUrl address(double latitude, double longitude) const;

    // The address text; none when the service answers without success or
    // names no address. Throws HttpTimeout when the time limit passes,
    // HttpFailure without a complete answer, NominatimReplyUnreadable for a
    // successful answer that is no JSON object.
    QCoro::Task<std::optional<QString>> reverseGeocode(double latitude, double longitude);

private:
    HttpClient& http_;
    QString base_;
    std::chrono::milliseconds timeLimit_;
};

}  // namespace orvek
