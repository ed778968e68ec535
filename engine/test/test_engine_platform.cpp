#include <windows.h>

#include <shellscalingapi.h>

#include "engine.h"

namespace orvek::engine {

unsigned monitorDpi(MonitorHandle monitor) {
    UINT dpiX = 0;
    UINT dpiY = 0;
    // Some systems answer 0 for a monitor they cannot measure: use the system's.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) {
        dpiX = GetDpiForSystem();
    }
    return dpiX != 0 ? dpiX : USER_DEFAULT_SCREEN_DPI;
}

void resyncOutputStreams() {
    // The test engine writes through the host's own C runtime: nothing to do.
}

}  // namespace orvek::engine
