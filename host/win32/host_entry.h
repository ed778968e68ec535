#pragma once

namespace orvek::host {

// The host process from start to end: single-instance check, COM, shortcuts,
// main window and message loop. Returns the process exit code: 0 after a
// normal end or when another instance runs, 1 when the main window could not
// be created.
int RunHost();

}  // namespace orvek::host
