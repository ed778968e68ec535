/*
 * Both plug-in registration functions only log "plugin <name>" using the registrar's name. Neither
 * of them registers any facility.
 */
#include "test_plugin_registrar.h"

#include "event_log.h"

namespace orvek::engine {

namespace {
void reportRegistration(const PluginRegistrar& registrar) {
    test::writeEvent("plugin " + registrar.pluginName());
}
}  // namespace

void registerFilePickerPlugin(PluginRegistrar& registrar) {
    reportRegistration(registrar);
}

void registerUrlLauncherPlugin(PluginRegistrar& registrar) {
    reportRegistration(registrar);
}

}  // namespace orvek::engine
