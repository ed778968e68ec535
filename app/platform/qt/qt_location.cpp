/*
 * Answers location questions through a Qt positioning source that the factory makes fresh for each
 * question and that is destroyed with it. currentPosition() connects the source's signals to fill
 * a local answer and notify a wait registered in waits_, then loops until a valid position, a
 * source error, cancellation by close() or the deadline. Its outcome updates access_, from which
 * the permission answers are derived without asking the system.
 */
#include "platform/qt/qt_location.h"

#include <QFile>
#include <QNmeaPositionInfoSource>
#include <optional>

#include "platform/cancelled.h"
#include "platform/environment.h"
#include "platform/settings.h"

namespace orvek {

namespace {

// Whatever the source says first that settles a wait.
struct SourceAnswer {
    std::optional<QGeoPositionInfo> position;
    std::optional<QGeoPositionInfoSource::Error> error;
};

}  // namespace

QtLocation::QtLocation(SourceFactory factory) : factory_(std::move(factory)) {
}

QtLocation::SourceFactory QtLocation::sourceFor([[maybe_unused]] const Environment& environment) {
#if ORVEK_DEVELOPMENT
    const QString log = environment.trimmedVariable(QStringLiteral("ORVEK_DEV_NMEA_LOG"));
    if (!log.isEmpty()) {
        return [log]() -> std::unique_ptr<QGeoPositionInfoSource> {
            auto source =
                std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
            // Parented to the source, so the file is deleted along with it.
            auto* file = new QFile(log, source.get());
            if (!file->open(QIODevice::ReadOnly)) {
                // A log that cannot be opened yields no source, which reads as a disabled service
                // and makes currentPosition throw.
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
    // Making a source is the only probe: no source, or one without positioning methods, reads as
    // disabled.
    co_return source &&
        source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtLocation::checkPermission() {
    co_return permission();
}

QCoro::Task<LocationPermission> QtLocation::requestPermission() {
    // A request cannot prompt anyone, so after a denial it answers deniedForever; otherwise it
    // repeats the current state.
    co_return access_ == Access::denied ? LocationPermission::deniedForever : permission();
}

QCoro::Task<GeoPosition> QtLocation::currentPosition(QDeadlineTimer deadline) {
    // Declared first: the source's connections go before the wait they fill.
    PositionWaits::Wait wait(waits_);
    SourceAnswer answer;
    std::unique_ptr<QGeoPositionInfoSource> source = factory_();
    if (!source) {
        throw LocationFailure("No positioning source");
    }
    QObject::connect(source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(),
                     [&wait, &answer](const QGeoPositionInfo& info) {
                         if (info.isValid()) {
                             answer.position = info;
                             wait.change.notify();
                         }
                     });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
                     [&wait, &answer](QGeoPositionInfoSource::Error error) {
                         // Qt's own update timeout is no failure: the
                         // caller's deadline decides.
                         if (error != QGeoPositionInfoSource::UpdateTimeoutError) {
                             answer.error = error;
                             wait.change.notify();
                         }
                     });
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    source->startUpdates();
    bool inTime = true;
    // Each notification rechecks all four exits; next() gives false once the deadline has passed,
    // which ends the loop with inTime false.
    while (!answer.position && !answer.error && !wait.cancelled() && inTime) {
        inTime = co_await wait.change.next(deadline);
    }
    // Stopped on every way out, including the throws below.
    source->stopUpdates();
    if (wait.cancelled()) {
        throw Cancelled();
    }
    // Only an access error records a denial; other errors leave access_ as it was and end as a
    // failure below.
    if (answer.error == QGeoPositionInfoSource::AccessError) {
        access_ = Access::denied;
    }
    if (!answer.position) {
        // inTime tells a source error apart from an expired deadline.
        throw LocationFailure(inTime ? "No position available" : "No fix in time");
    }
    // Any valid position counts as granted, even after an earlier denial.
    access_ = Access::granted;
    const QGeoCoordinate coordinate = answer.position->coordinate();
    co_return GeoPosition{coordinate.latitude(), coordinate.longitude()};
}

void QtLocation::close() {
    waits_.close();
}

}  // namespace orvek
