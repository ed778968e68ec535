#include <windows.h>

#include <shellscalingapi.h>

#include <iostream>

#include "engine.h"

namespace orvek::engine {

unsigned monitorDpi(MonitorHandle monitor) {
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) {
        dpiX = GetDpiForSystem();
    }
    return dpiX != 0 ? dpiX : USER_DEFAULT_SCREEN_DPI;
}

void resyncOutputStreams() {
    // Qt's messages go to the C runtime's standard error, which the host has
    // just reopened on the console; the C++ streams follow it.
    std::ios::sync_with_stdio();
}

}  // namespace orvek::engine
