/*
 * Declares the Qt process launcher. The error-output handler may be left out, and it then defaults
 * to an empty handler.
 */
#pragma once

#include "process_launcher.h"

namespace orvek {

class QtProcessLauncher final : public ProcessLauncher {
public:
    QCoro::Task<std::unique_ptr<ChildProcess>> start(QString program, QStringList arguments,
                                                     OutputHandler onOutput,
                                                     QDeadlineTimer deadline,
                                                     OutputHandler onErrorOutput = {}) override;
};

}  // namespace orvek
