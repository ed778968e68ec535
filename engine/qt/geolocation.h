#pragma once

#include <qcoro/qcorotask.h>

namespace orvek::engine {

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
};

// The computer's location service.
class Geolocation {
public:
    virtual ~Geolocation() = default;
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // High accuracy, no distance filter, no time limit. Throws when no
    // position can be had.
    virtual QCoro::Task<GeoPosition> currentPosition() = 0;
};

}  // namespace orvek::engine
