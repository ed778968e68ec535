// The Qt engine's plug-ins: each puts its facility into the registry that the
// application receives at its entry point.
#include "plugin_registrar.h"

#include "qt_file_picker.h"
#include "qt_plugin_registrar.h"
#include "qt_url_launcher.h"

namespace orvek::engine {

void registerFilePickerPlugin(PluginRegistrar& registrar) {
    registrar.facilities().setFilePicker(std::make_unique<QtFilePicker>(registrar.view()));
}

void registerUrlLauncherPlugin(PluginRegistrar& registrar) {
    registrar.facilities().setUrlLauncher(std::make_unique<QtUrlLauncher>());
}

}  // namespace orvek::engine
