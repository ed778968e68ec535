#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// powershell.exe started as the client starts the company's repair script:
// the eight switches, "-File" and the path of an existing file named
// ConfigureRustDesk.ps1.
bool isRustDeskRepairRun(const QStringList& arguments);

// Does what the company's repair leaves behind: the agent installed under
// Program Files\RustDesk (this program under the name RustDesk.exe), its
// service running, an ID, ProgramData\ORVEK Service\rustdesk-ready.json for
// a complete setup and a line in rustdesk-setup.log; exit code 0.
//
// .winstubs/rustdesk-repair.json, when present, changes that; an object with
// any of:
//   "delay_ms"   wait this long first (a long repair, a slow prompt);
//   "stdout", "stderr"   print these texts first;
//   "exit_code"  fail with this code, leaving the tree as it was;
//   "stage"      with exit_code: print "ORVEK_RUSTDESK_ERROR [stage]" on
//                standard error;
//   "host"       the RustDesk server host the setup is made for
//                (default 127.0.0.1, the development build's).
int runRustDeskRepair(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
