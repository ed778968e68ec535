#pragma once

#include <QGeoPositionInfoSource>
#include <functional>
#include <memory>

#include "geolocation.h"

namespace orvek::engine {

// The system's positioning service through Qt Positioning. Qt 6.4 has no
// permission API, so the permission states come from what the source
// reported: an access error means denied, a position means granted, nothing
// yet means undetermined. Qt cannot ask the customer again, so a request
// after a denial answers deniedForever.
class QtGeolocation final : public Geolocation {
public:
    using SourceFactory = std::function<std::unique_ptr<QGeoPositionInfoSource>()>;

    // The source is made on first use (it may load plug-ins and talk to the
    // system bus); by default it is the system's default source.
    explicit QtGeolocation(SourceFactory factory = defaultSource);

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition() override;

private:
    enum class Access { unknown, granted, denied };

    static std::unique_ptr<QGeoPositionInfoSource> defaultSource();
    QGeoPositionInfoSource* source();
    LocationPermission permission() const;

    SourceFactory factory_;
    std::unique_ptr<QGeoPositionInfoSource> source_;
    bool sourceMade_ = false;
    Access access_ = Access::unknown;
};

}  // namespace orvek::engine
