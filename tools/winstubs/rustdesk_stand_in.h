#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// RustDesk.exe. With "--get-id" it prints the bytes of the tree's
// .winstubs/rustdesk-id exactly as they are (nothing when there is no such
// file), and those of .winstubs/rustdesk-id.stderr on standard error, then
// exits with 0. Without arguments it opens nothing and exits with 0. Any
// other invocation exits with kBadInvocation.
int runRustDesk(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
