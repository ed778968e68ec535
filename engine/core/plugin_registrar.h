#pragma once

namespace orvek::engine {

// What a plug-in registers itself with. Each engine defines the class for
// itself; a host only passes it from the engine to the registration functions
// below, so it never needs to know the engine's toolkit.
class PluginRegistrar;

// Names under which the host asks the engine for each plug-in's registrar.
inline constexpr const char* kFilePickerPluginName = "file_picker";
inline constexpr const char* kUrlLauncherPluginName = "url_launcher";

// Defined by the linked engine: each makes its facility available to the
// application started by the registrar's engine.
void registerFilePickerPlugin(PluginRegistrar& registrar);
void registerUrlLauncherPlugin(PluginRegistrar& registrar);

}  // namespace orvek::engine
