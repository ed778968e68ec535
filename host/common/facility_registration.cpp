/*
 * Registers each facility in table order with the engine, catching whatever its registration
 * throws so that the rest still get registered.
 */
#include "facility_registration.h"

#include <exception>
#include <string>

#include "plugin_registrar.h"

namespace orvek::host {

void registerFacilities(engine::Engine& engine,
                        const std::function<void(std::string_view failure)>& report) {
    // Each name sits beside its registration function, so a failure report can name the facility
    // that threw.
    const struct {
        const char* name;
        void (*registerWith)(engine::PluginRegistrar&);
    } facilities[] = {
        {engine::kFilePickerPluginName, engine::registerFilePickerPlugin},
        {engine::kUrlLauncherPluginName, engine::registerUrlLauncherPlugin},
    };
    for (const auto& facility : facilities) {
        try {
            facility.registerWith(engine.registrarForPlugin(facility.name));
        } catch (const std::exception& failure) {
            report(std::string(facility.name) + " not registered: " + failure.what());
        } catch (...) {
            report(std::string(facility.name) + " not registered");
        }
    }
}

}  // namespace orvek::host
