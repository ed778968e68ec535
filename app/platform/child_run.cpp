/*
 * Launches a program with both output streams fed to collectors, then waits for it to exit with
 * its input closed. It reports whether the program started, its exit code and whether time ran
 * out.
 */
#include "platform/child_run.h"

#include "platform/child_exit.h"

namespace orvek {

QCoro::Task<ChildRun> runCollectingOutput(
    ProcessLauncher& launcher, QString program, QStringList arguments,
    std::shared_ptr<OutputCollector> output, std::shared_ptr<OutputCollector> errorOutput,
    QDeadlineTimer deadline, std::chrono::milliseconds reapLimit, std::shared_ptr<RunStop> stop) {
    // Named, not temporaries: g++ 12 mishandles some temporaries of a
    // co_await expression.
    ProcessLauncher::OutputHandler onOutput = [output](const QByteArray& chunk) {
        return output->take(chunk);
    };
    ProcessLauncher::OutputHandler onErrorOutput = [errorOutput](const QByteArray& chunk) {
        return errorOutput->take(chunk);
    };
    const std::unique_ptr<ChildProcess> child = co_await launcher.start(
        program, arguments, std::move(onOutput), deadline, std::move(onErrorOutput));
    ChildRun run;
    if (!child) {
        co_return run;
    }
    run.started = true;
    {
        // The stop is attached to this child only for the wait and is detached at the block's end,
        // before the result is judged.
        const RunStop::Attachment attachment(std::move(stop), *child);
        run.exitCode = co_await exitCodeWithoutInput(*child, deadline, reapLimit);
    }
    // Timed out only when no exit code came and the deadline has passed; a crash before the
    // deadline gives no code without timedOut.
    run.timedOut = !run.exitCode && deadline.hasExpired();
    co_return run;
}

}  // namespace orvek
