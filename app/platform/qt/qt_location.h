#pragma once

#include <QGeoPositionInfoSource>
#include <functional>
#include <memory>

#include "platform/location.h"
#include "platform/position_waits.h"

namespace orvek {

class Environment;

// The location service through Qt Positioning. Qt 6.4 has no permission API,
// so the permission states come from what the source reported: an access
// error means denied, a position means granted, nothing yet undetermined.
// Qt cannot ask the customer again, so a request after a denial answers
// deniedForever. Each question gets a source of its own from the factory, so
// a recorded log plays from its start every time.
class QtLocation final : public Location {
public:
    // Null when the computer has no positioning source.
    using SourceFactory = std::function<std::unique_ptr<QGeoPositionInfoSource>()>;

    explicit QtLocation(SourceFactory factory);

    // The system's default source. A development build takes a recorded NMEA
    // log instead when ORVEK_DEV_NMEA_LOG names one (the stand-in Windows
    // tree has one), played back as a receiver would give it; when that file
    // does not exist there is no source at all.
    static SourceFactory sourceFor(const Environment& environment);

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition(QDeadlineTimer deadline) override;

    // Ends every wait for a position with Cancelled and refuses new ones:
    // the application is closing.
    void close();

private:
    enum class Access { unknown, granted, denied };

    LocationPermission permission() const;

    SourceFactory factory_;
    Access access_ = Access::unknown;
    PositionWaits waits_;
};

}  // namespace orvek
