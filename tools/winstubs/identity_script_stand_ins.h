#pragma once

#include <QString>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// The identity's three PowerShell scripts, recognised by their exact text
// inside the wrapper and performed here as Windows would:
//   protect / unprotect  DPAPI for the stand-in user (see StandInDpapi);
//   replace              the double-decoded {"source", "destination"}: an
//                        existing destination is replaced in one rename
//                        (a backup is made and deleted again), a missing one
//                        is created by a move that never overwrites; "ok".
// Each can be made to hang or fail by its own behaviour file,
// powershell.exe.protect.json, .unprotect.json or .replace.json.
// nullopt when the script is none of them; otherwise the exit code, with
// kScriptFailed where the script would throw.
std::optional<int> runIdentityScript(const QString& script, const QString& input,
                                     const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
