#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// reg.exe, for "query KEY /v NAME" only, answering from the tree's stand-in
// registry (stand_in_registry.h) in reg.exe's own format: a found value is
// printed under its key's full name with exit code 0; a missing key or value
// and an unknown root key give reg.exe's error text and exit code 1.
// Any other invocation exits with kBadInvocation.
int runRegistry(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
