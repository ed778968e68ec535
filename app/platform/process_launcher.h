#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/child_process.h"

namespace orvek {

// Starts programs directly, never through a command shell.
class ProcessLauncher {
public:
    // Receives standard output in chunks as it arrives; returning false
    // kills the process at once.
    using OutputHandler = std::function<bool(const QByteArray& chunk)>;

    virtual ~ProcessLauncher() = default;

    // Starts the program at a full Windows path with the arguments, with this
    // process's environment and working folder. Standard error goes to
    // onErrorOutput as standard output goes to onOutput, and is discarded
    // when no handler is given. Null when the program could not be started
    // before the deadline.
    virtual QCoro::Task<std::unique_ptr<ChildProcess>> start(QString program, QStringList arguments,
                                                             OutputHandler onOutput,
                                                             QDeadlineTimer deadline,
                                                             OutputHandler onErrorOutput = {}) = 0;

    // Starts the program at a full Windows path on its own: it is not
    // waited for, keeps running when this process ends, and its output goes
    // nowhere. False when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

}  // namespace orvek
