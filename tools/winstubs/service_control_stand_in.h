#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// sc.exe, for "query NAME" only. The service's state is the text of the
// tree's .winstubs/services/NAME: "running" or "stopped". Without that file
// the service is not installed: sc.exe's failure text and exit code 1060
// (36 where exit codes are eight bits).
// Any other invocation exits with kBadInvocation.
int runServiceControl(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
