/*
 * Answers location questions through a fresh ILocation from the factory for each call, reading the
 * status of its latitude and longitude reports and turning it into a permission or into the next
 * step of a position wait. currentPosition registers a wait with waits_, then a Registration that
 * attaches ReportEvents to the object. It then loops: each status or report change wakes the
 * wait's ChangeWait, and the loop reads the status again until it yields a position, a failure,
 * the deadline or cancellation. close() ends the waits through waits_.
 */
#include "platform/windows/windows_location.h"

#include <cmath>
#include <optional>

#include "platform/cancelled.h"
#include "platform/windows/com_object.h"

namespace orvek {

using Microsoft::WRL::ComPtr;

namespace {

// What the location object says of its latitude and longitude reports; a
// status it cannot give counts as an error of the providers.
LOCATION_REPORT_STATUS reportStatus(ILocation& location) {
    LOCATION_REPORT_STATUS status = REPORT_ERROR;
    // A failed query becomes REPORT_ERROR, which currentPosition treats as no fix yet and keeps
    // waiting on.
    if (FAILED(location.GetReportStatus(IID_ILatLongReport, &status))) {
        return REPORT_ERROR;
    }
    return status;
}

// REPORT_ERROR, REPORT_NOT_SUPPORTED and any other status fall to unableToDetermine; only an
// explicit refusal gives denied.
LocationPermission permissionFor(LOCATION_REPORT_STATUS status) {
    switch (status) {
        case REPORT_ACCESS_DENIED:
            return LocationPermission::denied;
        case REPORT_RUNNING:
        case REPORT_INITIALIZING:
            return LocationPermission::whileInUse;
        default:
            return LocationPermission::unableToDetermine;
    }
}

// The newest report's position; none when it cannot be read or lies off
// the globe.
std::optional<GeoPosition> reportedPosition(ILocation& location) {
    ComPtr<ILocationReport> report;
    ComPtr<ILatLongReport> latLong;
    DOUBLE latitude = 0;
    DOUBLE longitude = 0;
    // The || chain stops at the first failing step; a null report that came with a success code
    // also gives none.
    if (FAILED(location.GetReport(IID_ILatLongReport, &report)) || !report ||
        FAILED(report.As(&latLong)) || FAILED(latLong->GetLatitude(&latitude)) ||
        FAILED(latLong->GetLongitude(&longitude))) {
        return std::nullopt;
    }
    // Written as a negated range so that a NaN coordinate, which fails every comparison, is
    // rejected too: latitude 91 or longitude NaN gives none.
    if (!(std::abs(latitude) <= 90 && std::abs(longitude) <= 180)) {
        return std::nullopt;
    }
    return GeoPosition{latitude, longitude};
}

// Wakes a wait at every report and status change. The location object may
// hold it longer than the wait lives, so the wait lets go of it first.
class ReportEvents final : public ComObject<ILocationEvents> {
public:
    explicit ReportEvents(ChangeWait& change) : change_(&change) {}

    // Once detached, callbacks that still arrive return S_OK and wake nothing.
    void detach() { change_ = nullptr; }

    // Both callbacks ignore their arguments: the loop in currentPosition reads status and report
    // afresh on each wake.
    HRESULT STDMETHODCALLTYPE OnLocationChanged(REFIID, ILocationReport*) override {
        wake();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStatusChanged(REFIID, LOCATION_REPORT_STATUS) override {
        wake();
        return S_OK;
    }

private:
    void wake() {
        if (change_ != nullptr) {
            change_->notify();
        }
    }

    ChangeWait* change_;
};

// A wait's reports, from registering for them until the wait ends however
// it ends.
class Registration {
public:
    Registration(ILocation& location, ChangeWait& change) : location_(location) {
        // ComObject starts its count at one; Attach adopts that reference without adding another,
        // so events_ is its owner here.
        events_.Attach(new ReportEvents(change));
        // The service's own pace (interval 0), its best accuracy.
        location_.SetDesiredAccuracy(IID_ILatLongReport, LOCATION_DESIRED_ACCURACY_HIGH);
        // registered_ stays false on failure, so the destructor then skips UnregisterForReport;
        // the result of the accuracy call is not checked.
        registered_ = SUCCEEDED(location_.RegisterForReport(events_.Get(), IID_ILatLongReport, 0));
    }
    ~Registration() {
        // Detaching before unregistering means an event delivered during or after unregistering
        // cannot reach a ChangeWait that is about to be destroyed.
        events_->detach();
        if (registered_) {
            location_.UnregisterForReport(IID_ILatLongReport);
        }
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    bool registered() const { return registered_; }

private:
    ILocation& location_;
    ComPtr<ReportEvents> events_;
    bool registered_ = false;
};

}  // namespace

WindowsLocation::WindowsLocation(LocationFactory factory) : factory_(std::move(factory)) {
}

ComPtr<ILocation> WindowsLocation::systemLocation() {
    ComPtr<ILocation> location;
    // Any failure to create the object becomes null, which every caller reads as no service.
    if (FAILED(CoCreateInstance(CLSID_Location, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&location)))) {
        return nullptr;
    }
    return location;
}

QCoro::Task<bool> WindowsLocation::isServiceEnabled() {
    const ComPtr<ILocation> location = factory_();
    if (!location) {
        co_return false;
    }
    // Only REPORT_NOT_SUPPORTED counts as off; a refused access or an error still means the
    // service exists.
    co_return reportStatus(*location.Get()) != REPORT_NOT_SUPPORTED;
}

QCoro::Task<LocationPermission> WindowsLocation::checkPermission() {
    const ComPtr<ILocation> location = factory_();
    co_return location ? permissionFor(reportStatus(*location.Get()))
                       : LocationPermission::unableToDetermine;
}

QCoro::Task<LocationPermission> WindowsLocation::requestPermission() {
    const ComPtr<ILocation> location = factory_();
    if (!location) {
        co_return LocationPermission::unableToDetermine;
    }
    // The request names only latitude and longitude reports, the same type every status query in
    // this file uses.
    IID reportTypes[] = {IID_ILatLongReport};
    const HRESULT asked = location->RequestPermissions(nullptr, reportTypes, 1, FALSE);
    // An administrator has turned location off for every application.
    if (asked == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) {
        co_return LocationPermission::deniedForever;
    }
    // Any other result, success or failure, is answered by reading the status again, so the
    // permission is what Windows reports after the request.
    co_return permissionFor(reportStatus(*location.Get()));
}

QCoro::Task<GeoPosition> WindowsLocation::currentPosition(QDeadlineTimer deadline) {
    // Declared first so it is destroyed last, after the Registration that points at its change.
    PositionWaits::Wait wait(waits_);
    const ComPtr<ILocation> location = factory_();
    if (!location) {
        throw LocationFailure("No location service");
    }
    // Declared after location, so it is destroyed before it and unregisters while the location
    // object is still held.
    const Registration registration(*location.Get(), wait.change);
    if (!registration.registered()) {
        throw LocationFailure("Location reports refused");
    }
    // Each turn reads the status once: running returns the position or fails at once, denied and
    // unsupported fail, and initializing, error or any other status waits for the next event.
    while (!wait.cancelled()) {
        switch (reportStatus(*location.Get())) {
            case REPORT_RUNNING:
                if (const std::optional<GeoPosition> position = reportedPosition(*location.Get())) {
                    co_return *position;
                }
                throw LocationFailure("Unreadable location report");
            case REPORT_ACCESS_DENIED:
                throw LocationFailure("Location access refused");
            case REPORT_NOT_SUPPORTED:
                throw LocationFailure("No location provider");
            default:
                break;
        }
        // A false from next ends the wait as a timeout; otherwise the loop checks cancellation
        // before reading the status again.
        if (!co_await wait.change.next(deadline)) {
            throw LocationFailure("No fix in time");
        }
    }
    // Reached only when the wait was cancelled, for example by close().
    throw Cancelled();
}

void WindowsLocation::close() {
    waits_.close();
}

}  // namespace orvek
