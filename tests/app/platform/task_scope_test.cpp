#include "platform/task_scope.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <stdexcept>

#include "platform/change_wait.h"
#include "wall_clock_bound.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Work that waits for a service: it ends when the service is told that the
// scope closes, and then fails, as aborted work does.
QCoro::Task<void> waitForService(ChangeWait& service, int& ended) {
    co_await service.next(QDeadlineTimer(QDeadlineTimer::Forever));
    ++ended;
    throw std::runtime_error("aborted");
}

QCoro::Task<void> failAtOnce() {
    throw std::runtime_error("failed before any wait");
    co_return;
}

TEST(TaskScope, CloseLetsTheServicesAbortAndWaitsForEveryTaskToEnd) {
    TaskScope scope;
    ChangeWait service;
    QObject::connect(&scope, &TaskScope::closing, [&service] { service.notify(); });
    int ended = 0;
    scope.start(waitForService(service, ended));
    scope.start(failAtOnce());
    EXPECT_EQ(scope.running(), 1) << "a task that already ended is not counted";

    EXPECT_TRUE(scope.close(QDeadlineTimer(5s)));
    EXPECT_TRUE(scope.isClosing());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(scope.running(), 0);
}

TEST(TaskScope, CloseGivesUpAtItsDeadlineOnATaskThatDoesNotEnd) {
    TaskScope scope;
    ChangeWait neverTold;
    int ended = 0;
    scope.start(waitForService(neverTold, ended));

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(scope.close(QDeadlineTimer(200ms)));
    EXPECT_GE(elapsed.elapsed(), 200);
    EXPECT_LT(elapsed.elapsed(), test::wallClockBound(2000));
    EXPECT_EQ(scope.running(), 1);

    neverTold.notify();  // lets the task end before the scope goes
    EXPECT_TRUE(scope.close(QDeadlineTimer(5s)));
    EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace orvek
