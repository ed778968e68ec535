#pragma once

#include <QPointer>
#include <QProcess>
#include <vector>

#include "platform/process_launcher.h"

namespace orvek {

class QtProcessLauncher final : public ProcessLauncher {
public:
    // Null once the launcher is closed.
    QCoro::Task<std::unique_ptr<ChildProcess>> start(QString program, QStringList arguments,
                                                     OutputHandler onOutput,
                                                     QDeadlineTimer deadline,
                                                     OutputHandler onErrorOutput = {}) override;
    // Refused once the launcher is closed.
    bool startDetached(const QString& program, const QStringList& arguments) override;

    // Kills every child it started that still runs and starts no more: the
    // application is closing. Their waits end as they do for any kill.
    void close();

private:
    // Null once a child has gone.
    std::vector<QPointer<QProcess>> children_;
    bool closed_ = false;
};

}  // namespace orvek
