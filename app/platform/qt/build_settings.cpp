/*
 * Builds the settings once, on first call: the compiled ones, which development builds first pass
 * through withDevelopmentOrigins with the live environment.
 */
#include "platform/qt/qt_environment.h"
#include "platform/settings.h"

namespace orvek {

const Settings& buildSettings() {
#if ORVEK_DEVELOPMENT
    static const Settings settings = withDevelopmentOrigins(compiledSettings(), QtEnvironment());
#else
    static const Settings settings = compiledSettings();
#endif
    return settings;
}

}  // namespace orvek
