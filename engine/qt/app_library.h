#pragma once

#include <QString>
#include <optional>

#include "app_context.h"

namespace orvek::engine {

// The application library's entry point, loaded from its file. The library
// stays loaded for the life of the process: the application's code must
// outlive every object it made.
class AppLibrary {
public:
    // Nothing when the library does not load or has no such entry point;
    // the reason goes to the engine's log.
    static std::optional<AppEntryPoint> loadEntryPoint(const QString& path, const QString& name);
};

}  // namespace orvek::engine
