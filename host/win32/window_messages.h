#pragma once

#include <windows.h>

namespace orvek::host {

// Private messages of the main window. Fixed numbers, not registered: other
// processes (a second start of the host) post them by number.
inline constexpr UINT kShowRequestMessage = 0xCD58;
inline constexpr UINT kTrayCallbackMessage = 0xCD59;
inline constexpr UINT kQuitRequestMessage = 0xCD5A;

// The shell's "TaskbarCreated" broadcast, registered once per process before
// the entry point runs; 0 when the registration failed.
UINT TaskbarCreatedMessage();

}  // namespace orvek::host
