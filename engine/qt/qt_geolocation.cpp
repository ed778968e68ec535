/*
 * Reports the positioning service through a Qt position source made on first use, and derives
 * permission states from what position requests have shown. currentPosition asks for one update
 * and waits on a promise that the first positionUpdated or errorOccurred signal finishes. An
 * access error records denial and a valid position records a grant. checkPermission and
 * requestPermission only read that record and never ask the system.
 */
#include "qt_geolocation.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>
#include <optional>
#include <stdexcept>

namespace orvek::engine {

namespace {

// The outcome of one position request: whichever signal comes first.
struct PositionOutcome {
    // Shared by both signal lambdas and the coroutine, so it outlives whichever side ends first.
    QPromise<void> done;
    std::optional<QGeoPositionInfo> position;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;

    // Only the first signal finishes the promise; later ones find it finished and leave it.
    void finish() {
        if (!done.future().isFinished()) {
            done.finish();
        }
    }
};

}  // namespace

QtGeolocation::QtGeolocation(SourceFactory factory) : factory_(std::move(factory)) {
}

std::unique_ptr<QGeoPositionInfoSource> QtGeolocation::defaultSource() {
    return std::unique_ptr<QGeoPositionInfoSource>(
        QGeoPositionInfoSource::createDefaultSource(nullptr));
}

QGeoPositionInfoSource* QtGeolocation::source() {
    // The flag, not a null check, marks the attempt, so a factory that gives null is not called
    // again.
    if (!sourceMade_) {
        sourceMade_ = true;
        source_ = factory_();
    }
    return source_.get();
}

// A recorded grant reports whileInUse; nothing recorded reports unableToDetermine.
LocationPermission QtGeolocation::permission() const {
    switch (access_) {
        case Access::granted:
            return LocationPermission::whileInUse;
        case Access::denied:
            return LocationPermission::denied;
        case Access::unknown:
            break;
    }
    return LocationPermission::unableToDetermine;
}

QCoro::Task<bool> QtGeolocation::isServiceEnabled() {
    const auto* s = source();
    // No source, or a source without any positioning method, counts as disabled.
    co_return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtGeolocation::checkPermission() {
    co_return permission();
}

QCoro::Task<LocationPermission> QtGeolocation::requestPermission() {
    co_return access_ == Access::denied ? LocationPermission::deniedForever : permission();
}

QCoro::Task<GeoPosition> QtGeolocation::currentPosition() {
    auto* s = source();
    if (!s) {
        throw std::runtime_error("No positioning source");
    }
    auto outcome = std::make_shared<PositionOutcome>();
    outcome->done.start();
    const QFuture<void> done = outcome->done.future();
    {
        // The connections end with this scope's object, after the wait.
        QObject wait;
        QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, &wait,
                         [outcome](const QGeoPositionInfo& info) {
                             outcome->position = info;
                             outcome->finish();
                         });
        QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, &wait,
                         [outcome](QGeoPositionInfoSource::Error error) {
                             outcome->error = error;
                             outcome->finish();
                         });
        s->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        // A timeout of 0 lets the source choose its own, so the wait ends only on one of the two
        // signals.
        s->requestUpdate(0);
        co_await done;
    }
    // Only an access error changes the record here; other errors leave it as it was before the
    // throw.
    if (outcome->error == QGeoPositionInfoSource::AccessError) {
        access_ = Access::denied;
    }
    if (!outcome->position || !outcome->position->isValid()) {
        throw std::runtime_error("No position available");
    }
    access_ = Access::granted;
    const auto coordinate = outcome->position->coordinate();
    co_return GeoPosition{coordinate.latitude(), coordinate.longitude()};
}

}  // namespace orvek::engine
