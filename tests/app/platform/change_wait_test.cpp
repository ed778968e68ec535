/*
 * Checks ChangeWait's coalescing. Three notify() calls in a row during a wait wake the waiter once
 * with true. The next wait finds no change pending and ends false at its deadline. The waiter
 * never resumes inside notify() itself.
 */
#include "platform/change_wait.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTimer>

#include "run_task.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Counts how often the sleeper woke and what it was told.
QCoro::Task<std::vector<bool>> sleepTwice(ChangeWait* wait, bool* insideNotify) {
    std::vector<bool> woken;
    for (int i = 0; i < 2; ++i) {
        const bool changed = co_await wait->next(QDeadlineTimer(300ms));
        EXPECT_FALSE(*insideNotify) << "resumed from inside notify()";
        woken.push_back(changed);
    }
    co_return woken;
}

TEST(ChangeWait, BurstWakesOnceAndTheDeadlineEndsTheNextSleep) {
    ChangeWait wait;
    bool insideNotify = false;
    QTimer::singleShot(20ms, [&] {
        insideNotify = true;
        wait.notify();
        wait.notify();
        wait.notify();
        insideNotify = false;
    });
    QElapsedTimer elapsed;
    elapsed.start();
    // The first wait ends about 20 ms in with true. The second waits out its full 300 ms and
    // returns false, so the total is at least 300 ms.
    EXPECT_EQ(runTask(sleepTwice(&wait, &insideNotify)), std::vector<bool>({true, false}));
    EXPECT_GE(elapsed.elapsed(), 300);
}

}  // namespace
}  // namespace orvek
