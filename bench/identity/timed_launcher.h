#pragma once

#include <chrono>
#include <memory>

#include "platform/process_launcher.h"

namespace orvek::bench {

// Starts programs through another launcher and adds up, for every child, the
// time from just before its start until its exit is seen: the time that
// belongs to the child processes rather than to the client.
class TimedLauncher final : public ProcessLauncher {
public:
    struct Totals {
        std::chrono::nanoseconds childTime{0};
        int children = 0;
    };

    // inner must outlive this launcher and every child it starts.
    explicit TimedLauncher(ProcessLauncher& inner);

    QCoro::Task<std::unique_ptr<ChildProcess>> start(QString program, QStringList arguments,
                                                     OutputHandler onOutput,
                                                     QDeadlineTimer deadline,
                                                     OutputHandler onErrorOutput = {}) override;
    bool startDetached(const QString& program, const QStringList& arguments) override {
        return inner_.startDetached(program, arguments);
    }

    Totals totals() const { return *totals_; }
    void reset() { *totals_ = {}; }

private:
    ProcessLauncher& inner_;
    std::shared_ptr<Totals> totals_ = std::make_shared<Totals>();
};

}  // namespace orvek::bench
