#pragma once

#include <windows.h>

namespace orvek::host {

// Gives the process a console for its output: the parent's console when it
// was started from one, a new one only under a debugger, otherwise none.
void AttachOrCreateConsole();

// Closing the console, Ctrl+C or Ctrl+Break in it, or the end of the session
// quit the host as the tray's "Закрыть" does, through the quit request to the
// window, instead of ending the process where it stands. Installed once the
// window exists.
void InstallConsoleQuit(HWND window);

// The main thread has ended the host in order and is about to end the
// process. Exactly one thread ends it: if the console handler has given up
// waiting and is ending the process itself, this never returns.
void ConsoleQuitFinished();

// The handler's work, on the thread Windows starts for the event: posts the
// quit request and says how the process ends. After closing, logoff and
// shutdown Windows ends the process as soon as the handler returns, with a
// failure code of its own, so the handler never returns from those: it waits
// for the main thread's orderly end (at most kConsoleQuitWaitMs, within
// Windows' 5 seconds) and lets the main thread end the process, or, when that
// end does not come, ends it itself with kUnfinishedQuitExitCode.
enum class ConsoleQuitEnd {
    handlerReturns,  // Ctrl+C, Ctrl+Break: the process goes on until it quits
    mainThreadEnds,
    handlerEnds,
};
inline constexpr DWORD kConsoleQuitWaitMs = 4000;
inline constexpr UINT kUnfinishedQuitExitCode = 1;
ConsoleQuitEnd QuitFromConsole(DWORD event);

}  // namespace orvek::host
