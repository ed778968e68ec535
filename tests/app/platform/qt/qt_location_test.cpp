#include "platform/qt/qt_location.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QTimer>

#include "platform/cancelled.h"
#include "platform/qt/qt_environment.h"
#include "run_task.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::runTask;

QDeadlineTimer longEnough() {
    return QDeadlineTimer(10'000);
}

// The location as the client finds it in the stand-in Windows tree: the
// recorded log in Almaty, played back by Qt Positioning's NMEA source.
TEST(QtLocationTest, TheStandInTreesLogGivesAPositionInAlmatyEveryTime) {
    test::StandInWindows windows;
    ASSERT_TRUE(windows.valid());
    QtLocation location(QtLocation::sourceFor(QtEnvironment()));
    EXPECT_TRUE(runTask(location.isServiceEnabled()));
    EXPECT_EQ(runTask(location.checkPermission()), LocationPermission::unableToDetermine);
    for (int i = 0; i < 2; ++i) {
        const GeoPosition position = runTask(location.currentPosition(longEnough()));
        EXPECT_NEAR(position.latitude, 43.238949, 1e-6);
        EXPECT_NEAR(position.longitude, 76.889709, 1e-6);
    }
    EXPECT_EQ(runTask(location.checkPermission()), LocationPermission::whileInUse);

    // Without the log the computer has no location service.
    ASSERT_TRUE(QFile::remove(windows.variables()["ORVEK_DEV_NMEA_LOG"]));
    EXPECT_FALSE(runTask(location.isServiceEnabled()));
    EXPECT_THROW(runTask(location.currentPosition(longEnough())), LocationFailure);
}

// A receiver that never gets a fix: the wait ends at its deadline, or
// sooner when the application closes.
TEST(QtLocationTest, AWaitWithoutAFixEndsAtItsDeadlineOrWhenTheApplicationCloses) {
    QtLocation location([]() -> std::unique_ptr<QGeoPositionInfoSource> {
        auto source =
            std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::RealTimeMode);
        auto* silent = new QBuffer(source.get());
        silent->open(QIODevice::ReadOnly);
        source->setDevice(silent);
        return source;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(runTask(location.currentPosition(QDeadlineTimer(300))), LocationFailure);
    EXPECT_GE(elapsed.elapsed(), 300);

    bool closed = false;
    QTimer::singleShot(300, [&] {
        closed = true;
        location.close();
    });
    EXPECT_THROW(runTask(location.currentPosition(QDeadlineTimer(QDeadlineTimer::Forever))),
                 Cancelled);
    EXPECT_TRUE(closed);
    EXPECT_THROW(runTask(location.currentPosition(longEnough())), Cancelled);
}

}  // namespace
}  // namespace orvek
