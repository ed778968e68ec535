/*
 * Wraps every child an inner launcher starts so that its time, from just before its start until
 * its exit is first seen or the wrapper is destroyed, is added once to a Totals object shared
 * between TimedLauncher and its TimedChild wrappers. Writes, input closing and kill pass straight
 * through to the wrapped child. A reset() on the launcher clears that same shared object, so a
 * child counted after a reset adds to the new totals.
 */
#include "timed_launcher.h"

#include <QElapsedTimer>

namespace orvek::bench {

namespace {

// A child whose time is counted once, when its exit is first seen (or when
// it goes, for a child nobody waited for).
class TimedChild final : public ChildProcess {
public:
    // The clock arrives already started by start(), so the child's time includes the inner
    // launcher's start.
    TimedChild(std::unique_ptr<ChildProcess> inner, QElapsedTimer clock,
               std::shared_ptr<TimedLauncher::Totals> totals)
        : inner_(std::move(inner)), clock_(clock), totals_(std::move(totals)) {}
    // A child nobody waited for is counted here, up to its destruction.
    ~TimedChild() override { count(); }

    QCoro::Task<bool> write(QByteArray data, QDeadlineTimer deadline) override {
        co_return co_await inner_->write(std::move(data), deadline);
    }
    QCoro::Task<bool> closeInput(QDeadlineTimer deadline) override {
        co_return co_await inner_->closeInput(deadline);
    }
    QCoro::Task<std::optional<int>> waitForExit(QDeadlineTimer deadline) override {
        const std::optional<int> exitCode = co_await inner_->waitForExit(deadline);
        // Counted even when the wait ends with no exit code; a second wait or the destructor adds
        // nothing more.
        count();
        co_return exitCode;
    }
    void kill() override { inner_->kill(); }

private:
    void count() {
        if (!counted_) {
            counted_ = true;
            // The shared pointer keeps the totals alive for a child that outlives its launcher.
            totals_->childTime += std::chrono::nanoseconds(clock_.nsecsElapsed());
            ++totals_->children;
        }
    }

    std::unique_ptr<ChildProcess> inner_;
    QElapsedTimer clock_;
    std::shared_ptr<TimedLauncher::Totals> totals_;
    bool counted_ = false;
};

}  // namespace

TimedLauncher::TimedLauncher(ProcessLauncher& inner) : inner_(inner) {
}

QCoro::Task<std::unique_ptr<ChildProcess>> TimedLauncher::start(QString program,
                                                                QStringList arguments,
                                                                OutputHandler onOutput,
                                                                QDeadlineTimer deadline,
                                                                OutputHandler onErrorOutput) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ChildProcess> child =
        co_await inner_.start(std::move(program), std::move(arguments), std::move(onOutput),
                              deadline, std::move(onErrorOutput));
    // A failed start still adds its time to childTime but is not counted in children.
    if (!child) {
        totals_->childTime += std::chrono::nanoseconds(clock.nsecsElapsed());
        co_return std::unique_ptr<ChildProcess>();
    }
    co_return std::unique_ptr<ChildProcess>(
        std::make_unique<TimedChild>(std::move(child), clock, totals_));
}

}  // namespace orvek::bench
