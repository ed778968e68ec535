#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// The client's update launcher: powershell.exe with -WindowStyle Hidden and
// the launcher script, recognised by its exact text. It does the launcher's
// work that can be done here: the input line (length, Base64, JSON, field
// rules), the client's path, which must be ORVEK Service\ORVEK_Service.exe
// under the tree's Program Files (ignoring case), and the update helper file
// beside it with the SHA-256 the input names. A link on the way up from the
// helper is a reparse point; .winstubs/update-helper-acl holding "owner",
// "writable" or "reparse" stands for an owner or access rule the launcher
// refuses. On failure it prints the launcher's "helper_untrusted" answer, or
// exits with 70 when the input is not even decodable; otherwise the stand-in
// update helper answers (update_helper_stand_in.h).
// powershell.exe.update.json overrides it as a whole (delay, output, exit).
// nullopt when the arguments are not the launcher's.
std::optional<int> runUpdateLauncher(const QStringList& arguments,
                                     const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
