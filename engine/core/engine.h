#pragma once

#include <functional>
#include <memory>
#include <string>

#include "binary_messenger.h"
#include "engine_project.h"
#include "plugin_registrar.h"

#ifdef _WIN32
struct HMONITOR__;
#endif

namespace orvek::engine {

// The UI engine that runs one application library. A view controller owns it
// once it has been handed over.
class Engine {
public:
    virtual ~Engine() = default;

    // The host's end of the channels to the application.
    virtual BinaryMessenger& messenger() = 0;
    virtual PluginRegistrar& registrarForPlugin(const std::string& pluginName) = 0;
    // Runs once, after the engine has drawn its next frame.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // The system's set of fonts has changed.
    virtual void reloadSystemFonts() = 0;
};

// Defined by the linked engine. Null when the project cannot be started, for
// instance when its application library does not load.
std::unique_ptr<Engine> createEngine(const EngineProject& project);

#ifdef _WIN32
using MonitorHandle = HMONITOR__*;
// Dots per inch of the monitor as the engine scales for it (96 is 100 %).
unsigned monitorDpi(MonitorHandle monitor);
// The host has just given the process a console: the engine points its own
// output streams at it.
void resyncOutputStreams();

// What the engine keeps for the whole process (the Qt engine: its
// application object) and the thread's message loop, which it runs so that
// its own work is delivered with the host's messages. The host makes it
// before its first engine and ends it after its last.
class EngineRuntime {
public:
    virtual ~EngineRuntime() = default;
    // Dispatches the thread's messages until WM_QUIT.
    virtual void runMessageLoop() = 0;
};
std::unique_ptr<EngineRuntime> startEngineRuntime();
#endif

}  // namespace orvek::engine
