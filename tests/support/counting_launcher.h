#pragma once

#include <utility>

#include "platform/process_launcher.h"

namespace orvek::test {

// A process launcher that hands every call to another one and counts the
// programs started on their own, so that a test sees at once that none was
// started, without waiting for a process that never comes.
class CountingLauncher final : public ProcessLauncher {
public:
    explicit CountingLauncher(ProcessLauncher& inner) : inner_(inner) {}

    QCoro::Task<std::unique_ptr<ChildProcess>> start(QString program, QStringList arguments,
                                                     OutputHandler onOutput,
                                                     QDeadlineTimer deadline,
                                                     OutputHandler onErrorOutput) override {
        return inner_.start(std::move(program), std::move(arguments), std::move(onOutput), deadline,
                            std::move(onErrorOutput));
    }
    bool startDetached(const QString& program, const QStringList& arguments) override {
        ++detachedStarts_;
        return inner_.startDetached(program, arguments);
    }

    int detachedStarts() const { return detachedStarts_; }

private:
    ProcessLauncher& inner_;
    int detachedStarts_ = 0;
};

}  // namespace orvek::test
