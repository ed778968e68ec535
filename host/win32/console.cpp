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

// The one thread that ends the process, once it has been decided.
enum class Ender { undecided, mainThread, handler };
std::atomic<Ender> ender{Ender::undecided};

bool claimEnd(Ender claimant) {
    Ender expected = Ender::undecided;
    return ender.compare_exchange_strong(expected, claimant);
}

// Set when the main thread has claimed the end, and left set. Never closed:
// a handler thread may still be waiting on it as the process ends.
HANDLE FinishedEvent() {
    static const HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return finished;
}

// Windows ends the process as soon as the handler returns.
bool EndsProcess(DWORD event) {
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnConsoleEvent(DWORD event) noexcept {
    switch (QuitFromConsole(event)) {
        case ConsoleQuitEnd::handlerReturns:
            return TRUE;
        case ConsoleQuitEnd::mainThreadEnds:
            // Its exit ends this thread too.
            for (;;) {
                Sleep(INFINITE);
            }
        case ConsoleQuitEnd::handlerEnds:
            // The main thread is stuck somewhere in its shutdown: nothing of
            // the process's own may run any more (no exit handlers, no DLL
            // detach), or it could wait on what the stuck thread holds.
            TerminateProcess(GetCurrentProcess(), kUnfinishedQuitExitCode);
            break;
    }
    return TRUE;
}

}  // namespace

void InstallConsoleQuit(HWND window) {
    ResetEvent(FinishedEvent());
    ender = Ender::undecided;
    quitWindow = window;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void ConsoleQuitFinished() {
    quitWindow = nullptr;
    if (!claimEnd(Ender::mainThread)) {
        // The handler is ending the process.
        for (;;) {
            Sleep(INFINITE);
        }
    }
    SetEvent(FinishedEvent());
}

ConsoleQuitEnd QuitFromConsole(DWORD event) {
    // The window may be gone already with the shutdown under way.
    if (const HWND window = quitWindow) {
        PostMessageW(window, kQuitRequestMessage, 0, 0);
    }
    if (!EndsProcess(event)) {
        return ConsoleQuitEnd::handlerReturns;
    }
    if (WaitForSingleObject(FinishedEvent(), kConsoleQuitWaitMs) == WAIT_OBJECT_0) {
        return ConsoleQuitEnd::mainThreadEnds;
    }
    return claimEnd(Ender::handler) ? ConsoleQuitEnd::handlerEnds : ConsoleQuitEnd::mainThreadEnds;
}

}  // namespace orvek::host
