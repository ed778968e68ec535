#pragma once

#include <windows.h>

#include <locationapi.h>
#include <wrl/client.h>
#include <functional>

#include "platform/location.h"
#include "platform/position_waits.h"

namespace orvek {

// The location service through the Windows Location API, in latitude and
// longitude reports. Every question asks a location object of its own, so
// the answer is the service and the privacy settings as they are now:
//
//   no location object, REPORT_NOT_SUPPORTED   the service is off
//   REPORT_ACCESS_DENIED                       Windows refuses the access
//   REPORT_INITIALIZING, REPORT_ERROR          no fix yet: the wait goes on
//   REPORT_RUNNING                             the report's position
//
// The object's events come on the UI thread, which the host makes a
// single-threaded apartment: COM delivers them through its message loop.
class WindowsLocation final : public Location {
public:
    // Null when Windows has no location object to give.
    using LocationFactory = std::function<Microsoft::WRL::ComPtr<ILocation>()>;

    explicit WindowsLocation(LocationFactory factory = systemLocation);

    // The system's own location object (CLSID_Location).
    static Microsoft::WRL::ComPtr<ILocation> systemLocation();

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    // Asks Windows without a parent window, so the request never waits for
    // the customer; the answer is the access as it then stands.
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition(QDeadlineTimer deadline) override;

    // Ends every wait for a position with Cancelled and refuses new ones:
    // the application is closing.
    void close();

private:
    LocationFactory factory_;
    PositionWaits waits_;
};

}  // namespace orvek
