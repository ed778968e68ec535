/*
 * Wraps one QProcess and turns its signals into wakeups of a single ChangeWait shared by every
 * asynchronous wait. Each wait reruns a condition member function after every notification until
 * it holds or the deadline passes, so every signal that can change the state must notify. Output
 * chunks go to the caller's handlers, and a handler that returns false or throws kills the
 * process.
 */
#include "platform/qt/qt_child_process.h"

#include "platform/windows_path.h"

namespace orvek {

QtChildProcess::QtChildProcess(ProcessLauncher::OutputHandler onOutput,
                               ProcessLauncher::OutputHandler onErrorOutput)
    : onOutput_(std::move(onOutput)), onErrorOutput_(std::move(onErrorOutput)) {
    if (onErrorOutput_) {
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { forward(process_.readAllStandardError(), onErrorOutput_); });
    } else {
        // Without a handler, standard error goes to the null device instead of a pipe.
        process_.setStandardErrorFile(QProcess::nullDevice());
    }
    const auto notify = [this] { change_.notify(); };
    QObject::connect(&process_, &QProcess::started, &process_, [this] {
        started_ = true;
        change_.notify();
    });
    QObject::connect(&process_, &QProcess::errorOccurred, &process_,
                     [this](QProcess::ProcessError error) {
                         // Only these two errors mark failure; a crash or other error just wakes
                         // the waits, which then read the process state.
                         if (error == QProcess::FailedToStart || error == QProcess::WriteError) {
                             failed_ = true;
                         }
                         change_.notify();
                     });
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                     [this] { forward(process_.readAllStandardOutput(), onOutput_); });
    QObject::connect(&process_, &QProcess::bytesWritten, &process_, notify);
    QObject::connect(&process_, &QProcess::stateChanged, &process_, notify);
}

QtChildProcess::~QtChildProcess() {
    // QProcess's own destructor reaps the killed process and may signal
    // while doing so; nothing here may hear it any more.
    QObject::disconnect(&process_, nullptr, nullptr, nullptr);
    kill();
}

QCoro::Task<bool> QtChildProcess::start(QString program, QStringList arguments,
                                        QDeadlineTimer deadline) {
    process_.setProgram(toNativePath(program));
    process_.setArguments(arguments);
    process_.start(QIODevice::ReadWrite);
    co_await waitUntil(&QtChildProcess::startSettled, deadline);
    // If the deadline passes before the started signal, this is false even when the process starts
    // later.
    co_return started_;
}

QCoro::Task<bool> QtChildProcess::write(QByteArray data, QDeadlineTimer deadline) {
    if (!running() || failed_ || process_.write(data) != data.size()) {
        co_return false;
    }
    co_await waitUntil(&QtChildProcess::inputSettled, deadline);
    // Success means all buffered input reached the process; a deadline or a broken input pipe
    // leaves bytes behind or sets failed_.
    co_return process_.bytesToWrite() == 0 && !failed_;
}

QCoro::Task<bool> QtChildProcess::closeInput(QDeadlineTimer deadline) {
    process_.closeWriteChannel();
    const bool settled = co_await waitUntil(&QtChildProcess::inputSettled, deadline);
    co_return settled;
}

QCoro::Task<std::optional<int>> QtChildProcess::waitForExit(QDeadlineTimer deadline) {
    const bool ended = co_await waitUntil(&QtChildProcess::exited, deadline);
    // A timeout, a process that never started, and one that crashed or was killed all give no exit
    // code.
    if (!ended || !started_ || process_.exitStatus() != QProcess::NormalExit) {
        co_return std::nullopt;
    }
    co_return process_.exitCode();
}

void QtChildProcess::kill() {
    if (!exited()) {
        process_.kill();
    }
}

QCoro::Task<bool> QtChildProcess::waitUntil(Condition condition, QDeadlineTimer deadline) {
    // The condition is checked before any wait, so one already true returns at once; after a
    // timeout it is checked once more, so a change that arrived in time still counts.
    while (!(this->*condition)()) {
        const bool changed = co_await change_.next(deadline);
        if (!changed) {
            co_return (this->*condition)();
        }
    }
    co_return true;
}

void QtChildProcess::forward(const QByteArray& chunk,
                             const ProcessLauncher::OutputHandler& handler) {
    if (chunk.isEmpty() || !handler) {
        return;
    }
    // Nothing may leave a signal handler; output nobody can take ends the run.
    bool keepRunning = false;
    try {
        keepRunning = handler(chunk);
    } catch (...) {
    }
    if (!keepRunning) {
        kill();
    }
    // Waits are woken even when the process was just killed, so they see the new state.
    change_.notify();
}

}  // namespace orvek
