/*
 * Starts child processes as QtChildProcess objects owned by the caller, and remembers each one's
 * QProcess through a QPointer so close() can kill those still running without owning them.
 * Detached programs run with all three standard streams on the null device and are not tracked.
 */
#include "platform/qt/qt_process_launcher.h"

#include <algorithm>

#include "platform/qt/qt_child_process.h"
#include "platform/windows_path.h"

namespace orvek {

QCoro::Task<std::unique_ptr<ChildProcess>> QtProcessLauncher::start(QString program,
                                                                    QStringList arguments,
                                                                    OutputHandler onOutput,
                                                                    QDeadlineTimer deadline,
                                                                    OutputHandler onErrorOutput) {
    if (closed_) {
        co_return std::unique_ptr<ChildProcess>();
    }
    // Pointers to children already destroyed are dropped, so the list does not grow with every
    // start.
    std::erase_if(children_, [](const QPointer<QProcess>& child) { return child.isNull(); });
    auto child = std::make_unique<QtChildProcess>(std::move(onOutput), std::move(onErrorOutput));
    children_.emplace_back(&child->process());
    const bool started = co_await child->start(std::move(program), std::move(arguments), deadline);
    if (!started) {
        // A child that did not start in time is destroyed, which kills it if it started late, and
        // the caller gets null.
        child.reset();
    }
    co_return std::unique_ptr<ChildProcess>(std::move(child));
}

bool QtProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
    if (closed_) {
        return false;
    }
    QProcess process;
    process.setProgram(toNativePath(program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

void QtProcessLauncher::close() {
    closed_ = true;
    for (const QPointer<QProcess>& child : children_) {
        if (child && child->state() != QProcess::NotRunning) {
            child->kill();
        }
    }
}

}  // namespace orvek
