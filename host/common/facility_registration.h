#pragma once

#include <functional>
#include <string_view>

#include "engine.h"

namespace orvek::host {

// Registers the file picker and the URL launcher with the engine,
// each on its own: one whose registration throws is reported, with its name
// and the failure, and the next goes on. The window then comes up without
// that facility rather than not at all.
void registerFacilities(engine::Engine& engine,
                        const std::function<void(std::string_view failure)>& report);

}  // namespace orvek::host
