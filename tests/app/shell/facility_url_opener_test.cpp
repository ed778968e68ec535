/*
 * Tests that FacilityUrlOpener hands each link to the launcher it was given, keeps handing links
 * over even when the launcher reports it did not take one, and starts no task in the TaskScope
 * when it has no launcher.
 */
#include "shell/facility_url_opener.h"

#include <gtest/gtest.h>
#include <QTest>

#include "platform/task_scope.h"
#include "recording_url_opener.h"

namespace orvek {
namespace {

TEST(FacilityUrlOpener, HandsLinksToTheHostsLauncherAndIgnoresItsAnswer) {
    TaskScope tasks;
    test::RecordingUrlLauncher launcher;
    // Setting taken to false makes the launcher refuse the link, so a later link still reaching it
    // shows the refusal has no effect.
    launcher.taken = false;  // no application for "tel:" links here
    FacilityUrlOpener opener(&launcher, tasks);
    opener.open(QUrl(QStringLiteral("tel:+77273550000")));
    opener.open(QUrl(QStringLiteral("https://orvek.test/3")));
    // The recorded list is checked only after the scope reports no running tasks, which waits up
    // to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000));
    EXPECT_EQ(launcher.launched, (std::vector<QUrl>{QUrl(QStringLiteral("tel:+77273550000")),
                                                    QUrl(QStringLiteral("https://orvek.test/3"))}));
    // close returns true only if the scope shuts down within the 1 second deadline.
    EXPECT_TRUE(tasks.close(QDeadlineTimer(1000)));
}

TEST(FacilityUrlOpener, WithoutALauncherDropsTheLink) {
    TaskScope tasks;
    FacilityUrlOpener opener(nullptr, tasks);
    opener.open(QUrl(QStringLiteral("https://orvek.test/1")));
    // This check runs right after open with no waiting, so it passes only if a null launcher
    // starts no task at all.
    EXPECT_EQ(tasks.running(), 0);
}

}  // namespace
}  // namespace orvek
