#pragma once

#include <windows.h>

namespace orvek::host {

// Gives the process a console for its output: the parent's console when it
// was started from one, a new one only under a debugger, otherwise none.
void AttachOrCreateConsole();

// Closing the console, Ctrl+C or Ctrl+Break in it, or the end of the session
// quit the host as the tray's "Закрыть" does, through the quit request to the
// window, instead of ending the process where it stands. Installed once the
// window exists; ConsoleQuitFinished marks the end of the orderly shutdown.
void InstallConsoleQuit(HWND window);
void ConsoleQuitFinished();

// The handler's work, on the thread Windows starts for the event: posts the
// quit request and, for the events after which Windows ends the process as
// soon as the handler returns, waits for the orderly shutdown (at most
// kConsoleQuitWaitMs, within Windows' 5 seconds). True when the shutdown has
// finished or, for the other events, has been asked for.
inline constexpr DWORD kConsoleQuitWaitMs = 4000;
bool QuitFromConsole(DWORD event);

}  // namespace orvek::host
