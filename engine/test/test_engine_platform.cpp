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

namespace {

// The test engine's windows are plain Win32 windows: the host's own loop.
class TestEngineRuntime final : public EngineRuntime {
public:
    void runMessageLoop() override {
        MSG message;
        // -1 is an error, not a message: looping on it would never end.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
};

}  // namespace

std::unique_ptr<EngineRuntime> startEngineRuntime() {
    return std::make_unique<TestEngineRuntime>();
}

}  // namespace orvek::engine
