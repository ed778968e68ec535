#pragma once

#include <QProcess>
#include <functional>

#include "change_wait.h"
#include "child_process.h"
#include "process_launcher.h"

namespace orvek {

// A child process run by QProcess; all waits are asynchronous.
class QtChildProcess final : public ChildProcess {
public:
    explicit QtChildProcess(ProcessLauncher::OutputHandler onOutput);
    // Kills a process that still runs.
    ~QtChildProcess() override;

    // True once the program runs (it may have exited again already).
    QCoro::Task<bool> start(QString program, QStringList arguments, QDeadlineTimer deadline);

    QCoro::Task<bool> write(QByteArray data, QDeadlineTimer deadline) override;
    QCoro::Task<bool> closeInput(QDeadlineTimer deadline) override;
    QCoro::Task<std::optional<int>> waitForExit(QDeadlineTimer deadline) override;
    void kill() override;

private:
    // True as soon as done() holds, false when the deadline passes first.
    QCoro::Task<bool> waitUntil(std::function<bool()> done, QDeadlineTimer deadline);
    void forwardOutput();
    bool running() const { return process_.state() == QProcess::Running; }

    QProcess process_;
    ProcessLauncher::OutputHandler onOutput_;
    ChangeWait change_;
    bool started_ = false;
    bool failed_ = false;  // failed to start, or standard input broke
};

}  // namespace orvek
