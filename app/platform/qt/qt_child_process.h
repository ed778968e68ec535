#pragma once

#include <QProcess>

#include "platform/change_wait.h"
#include "platform/child_process.h"
#include "platform/process_launcher.h"

namespace orvek {

// A child process run by QProcess; all waits are asynchronous.
class QtChildProcess final : public ChildProcess {
public:
    // Without an error handler, standard error is discarded.
    QtChildProcess(ProcessLauncher::OutputHandler onOutput,
                   ProcessLauncher::OutputHandler onErrorOutput = {});
    // Kills a process that still runs.
    ~QtChildProcess() override;

    // True once the program runs (it may have exited again already).
    QCoro::Task<bool> start(QString program, QStringList arguments, QDeadlineTimer deadline);

    QCoro::Task<bool> write(QByteArray data, QDeadlineTimer deadline) override;
    QCoro::Task<bool> closeInput(QDeadlineTimer deadline) override;
    QCoro::Task<std::optional<int>> waitForExit(QDeadlineTimer deadline) override;
    void kill() override;

    // For the launcher, which kills what still runs when it closes.
    QProcess& process() { return process_; }

private:
    using Condition = bool (QtChildProcess::*)() const;

    // True as soon as the condition holds, false when the deadline passes
    // first. (A member pointer, not a lambda: g++ 12 mishandles lambda
    // temporaries in co_await expressions.)
    QCoro::Task<bool> waitUntil(Condition condition, QDeadlineTimer deadline);
    void forward(const QByteArray& chunk, const ProcessLauncher::OutputHandler& handler);

    bool running() const { return process_.state() == QProcess::Running; }
    bool startSettled() const { return started_ || failed_; }
    bool inputSettled() const { return process_.bytesToWrite() == 0 || failed_ || !running(); }
    bool exited() const { return process_.state() == QProcess::NotRunning; }

    QProcess process_;
    ProcessLauncher::OutputHandler onOutput_;
    ProcessLauncher::OutputHandler onErrorOutput_;
    ChangeWait change_;
    bool started_ = false;
    bool failed_ = false;  // failed to start, or standard input broke
};

}  // namespace orvek
