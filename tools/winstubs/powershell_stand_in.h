#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// powershell.exe as the client starts it: the seven arguments with the
// input wrapper around a script, and one base64 line on standard input.
// Exit codes are the wrapper's: 64 no input line, 65 bad base64 or UTF-8,
// 70 the script failed or is not known here. The session query and the
// computer description run without the wrapper; any other invocation exits with kBadInvocation.
int runPowerShell(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
