#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/process_launcher.h"

namespace orvek {

struct WindowsSessionQueryLimits {
    // The whole query, from just before the start.
    std::chrono::milliseconds query{5'000};
    // Waiting for the exit after the query was killed.
    std::chrono::milliseconds exitAfterKill{2'000};
};

// The Windows session number of this process as Windows PowerShell reports
// it, or -1 on any failure: no PowerShell path, a start that fails, a
// non-zero exit, output that is not a non-negative decimal number, or the
// limit passing (the process is then killed). powerShell is the full path
// under the Windows folder; a bare name could find a planted program in the
// working folder. The launcher must outlive the call.
QCoro::Task<int> queryWindowsSessionId(ProcessLauncher& launcher, std::optional<QString> powerShell,
                                       WindowsSessionQueryLimits limits = {});

}  // namespace orvek
