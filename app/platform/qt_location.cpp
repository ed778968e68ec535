/*
 * Gives one-off positions from a Qt positioning source that factory_ makes afresh for each call.
 * currentPosition() connects the source's position and error signals to a Wait on its own frame
 * and registers that Wait in waits_. It then sleeps on the Wait's ChangeWait until a valid
 * position, an error other than a timeout, or close() settles it. The outcome also updates
 * access_, which permission() and requestPermission() report without asking the system. close()
 * marks every pending wait cancelled and makes later calls throw Cancelled.
 */
#include "qt_location.h"

#include <QFile>
#include <QNmeaPositionInfoSource>
#include <optional>

#include "cancelled.h"
#include "change_wait.h"
#include "environment.h"
#include "settings.h"

namespace orvek {

// One wait for a position: whatever the source says first that settles it.
struct QtLocation::Wait {
    ChangeWait change;
    std::optional<QGeoPositionInfo> position;
    std::optional<QGeoPositionInfoSource::Error> error;
    bool cancelled = false;
};

QtLocation::QtLocation(SourceFactory factory) : factory_(std::move(factory)) {
}

// In a development build, a non-empty ORVEK_DEV_NMEA_LOG replays that NMEA file in simulation
// mode. If the file will not open, the factory returns null, which currentPosition reports as
// LocationFailure. Otherwise the platform's default source is used.
QtLocation::SourceFactory QtLocation::sourceFor([[maybe_unused]] const Environment& environment) {
#if ORVEK_DEVELOPMENT
    const QString log = environment.trimmedVariable(QStringLiteral("ORVEK_DEV_NMEA_LOG"));
    if (!log.isEmpty()) {
        return [log]() -> std::unique_ptr<QGeoPositionInfoSource> {
            auto source =
                std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
            auto* file = new QFile(log, source.get());
            if (!file->open(QIODevice::ReadOnly)) {
                return nullptr;
            }
            source->setDevice(file);
            return source;
        };
    }
#endif
    return [] {
        return std::unique_ptr<QGeoPositionInfoSource>(
            QGeoPositionInfoSource::createDefaultSource(nullptr));
    };
}

// access_ becomes known only through currentPosition: granted after a position, denied after an
// AccessError, unknown before either.
LocationPermission QtLocation::permission() const {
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

QCoro::Task<bool> QtLocation::isServiceEnabled() {
    const std::unique_ptr<QGeoPositionInfoSource> source = factory_();
    co_return source &&
        source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtLocation::checkPermission() {
    co_return permission();
}

QCoro::Task<LocationPermission> QtLocation::requestPermission() {
    // No prompt is shown here. A denial already seen is reported as deniedForever; anything else
    // is reported as permission() gives it.
    co_return access_ == Access::denied ? LocationPermission::deniedForever : permission();
}

QCoro::Task<GeoPosition> QtLocation::currentPosition() {
    if (closed_) {
        throw Cancelled();
    }
    // Declared first: the source's connections go before the wait they fill.
    Wait wait;
    std::unique_ptr<QGeoPositionInfoSource> source = factory_();
    if (!source) {
        throw LocationFailure("No positioning source");
    }
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [&wait](const QGeoPositionInfo& info) {
                         if (info.isValid()) {
                             wait.position = info;
                             wait.change.notify();
                         }
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [&wait](QGeoPositionInfoSource::Error error) {
                         // A slow fix is no failure: there is no time limit.
                         if (error != QGeoPositionInfoSource::UpdateTimeoutError) {
                             wait.error = error;
                             wait.change.notify();
                         }
                     });
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    waits_.insert(&wait);
    source->startUpdates();
    while (!wait.position && !wait.error && !wait.cancelled) {
        // No deadline: only a position, a non-timeout error or close() ends this wait.
        co_await wait.change.next(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    // The location outlives every wait: the application closes them first.
    waits_.erase(&wait);
    source->stopUpdates();
    if (wait.cancelled) {
        throw Cancelled();
    }
    // Recorded before the position check, so the denial is kept even though this call then throws.
    if (wait.error == QGeoPositionInfoSource::AccessError) {
        access_ = Access::denied;
    }
    if (!wait.position) {
        throw LocationFailure("No position available");
    }
    // Any delivered position counts as proof of access, even after an earlier denial.
    access_ = Access::granted;
    const QGeoCoordinate coordinate = wait.position->coordinate();
    co_return GeoPosition{coordinate.latitude(), coordinate.longitude()};
}

void QtLocation::close() {
    closed_ = true;
    for (Wait* wait : waits_) {
        wait->cancelled = true;
        wait->change.notify();
    }
}

}  // namespace orvek
