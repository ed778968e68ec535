#pragma once

#include <string>

#include "plugin_registrar.h"

namespace orvek::engine {

// The test engine registers no real facilities: a registrar only knows the
// plug-in's name, so that the registration can be reported.
class PluginRegistrar {
public:
    explicit PluginRegistrar(std::string pluginName) : pluginName_(std::move(pluginName)) {}
    const std::string& pluginName() const { return pluginName_; }

private:
    std::string pluginName_;
};

}  // namespace orvek::engine
