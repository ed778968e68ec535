#include "console.h"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>

#include "engine.h"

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

}  // namespace orvek::host
