#pragma once

#include <windows.h>

#include <functional>

namespace orvek::host::testing {

// Checks the condition until it holds or the time is up, handling this
// thread's window messages meanwhile. True when it held.
inline bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return true;
}

}  // namespace orvek::host::testing
