#include "console.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <cstdio>
#include <iostream>

#include "engine.h"
#include "window_messages.h"

namespace orvek::host {

void AttachOrCreateConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!IsDebuggerPresent() || !AllocConsole()) {
        return;
    }
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    engine::resyncOutputStreams();
}

namespace {

std::atomic<HWND> quitWindow{nullptr};

// Set when the host has ended in order, and left set. Never closed: a
// handler thread may still be waiting on it as the process ends.
HANDLE FinishedEvent() {
    static const HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return finished;
}

// Windows ends the process as soon as the handler returns.
bool EndsProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnConsoleEvent(DWORD event) noexcept {
    if (QuitFromConsole(event) && EndsProcess(event)) {
        // Windows would end the process with a failure code of its own.
        ExitProcess(0);
    }
    return TRUE;
}

}  // namespace

void InstallConsoleQuit(HWND window) {
    ResetEvent(FinishedEvent());
    quitWindow = window;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ConsoleQuitFinished() {
    quitWindow = nullptr;
    SetEvent(FinishedEvent());
}

bool QuitFromConsole(DWORD event) {
    const HWND window = quitWindow;
    const bool asked = window && PostMessageW(window, kQuitRequestMessage, 0, 0);
    if (!EndsProcess(event)) {
        return asked;
    }
    // The window may be gone already with the shutdown under way: wait all the same.
    return WaitForSingleObject(FinishedEvent(), kConsoleQuitWaitMs) == WAIT_OBJECT_0;
}

}  // namespace orvek::host
