#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <stdexcept>

namespace orvek {

// What the computer lets the application know of its location.
enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
};

// No position could be had.
class LocationFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The computer's location service.
class Location {
public:
    virtual ~Location() = default;

    // False when the computer has no location service or it is switched off.
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    // Asks for access where the system lets an application ask; the answer.
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // High accuracy, no distance filter. Throws LocationFailure when no
    // position can be had by the deadline, Cancelled when the application
    // closes first.
    virtual QCoro::Task<GeoPosition> currentPosition(QDeadlineTimer deadline) = 0;
};

}  // namespace orvek
