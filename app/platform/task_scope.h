#pragma once

#include <qcoro/qcorotask.h>
#include <QDeadlineTimer>
#include <QObject>

namespace orvek {

// The one rule for work that goes on after the call that started it.
//
// Every coroutine that nobody awaits is started with start(); whatever it
// waits for, it awaits inside itself, so the scope knows of every piece of
// unfinished work. The services that do the waiting (HTTP transfers, child
// processes, the window channel) are told when the scope closes and end
// their waits at once: each coroutine resumes with Cancelled or the
// service's own failure, finds its object gone (the QPointer it took before
// the await) and ends. So the owner of the services lets them go only after
// close() has seen every task end:
//
//   open --close()--> closing: closing() is emitted, the services abort
//                     their work and refuse new work; the event loop runs
//                     until every started task has ended
//        --> closed: nothing the services started is left; they may go.
//
// A task's failure ends in the scope's log and goes no further: nothing may
// escape a coroutine that nobody awaits.
class TaskScope final : public QObject {
    Q_OBJECT

public:
    TaskScope() = default;
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Tracks a started task until it ends. Also while closing: the task
    // meets services that refuse its work and so ends soon.
    void start(QCoro::Task<void> task);

    bool isClosing() const { return closing_; }
    // Tasks started and not yet ended.
    int running() const { return running_; }

    // Emits closing() once, then runs the event loop (user input held back)
    // until every task has ended or the deadline has passed. True when none
    // is left; otherwise nothing a task may still touch can safely go.
    bool close(QDeadlineTimer deadline);

signals:
    // The services end their waits here.
    void closing();

private:
    QCoro::Task<void> track(QCoro::Task<void> task);

    bool closing_ = false;
    int running_ = 0;
};

}  // namespace orvek
