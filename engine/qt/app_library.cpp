/*
 * Loads the application's shared library by path and looks up its entry point by name. Either
 * failure is logged with Qt's error text and returns nothing.
 */
#include "app_library.h"

#include <QLibrary>

#include "engine_log.h"

namespace orvek::engine {

std::optional<AppEntryPoint> AppLibrary::loadEntryPoint(const QString& path, const QString& name) {
    // Never unloaded: the QLibrary object going away leaves the library loaded.
    QLibrary library(path);
    if (!library.load()) {
        qCWarning(lcEngine) << "application library did not load:" << library.errorString();
        return std::nullopt;
    }
    // The name reaches resolve as UTF-8 bytes; a missing symbol gives a null address, which the
    // next check catches.
    const auto entry = reinterpret_cast<AppEntryPoint>(library.resolve(name.toUtf8().constData()));
    if (!entry) {
        qCWarning(lcEngine) << "application entry point not found:" << library.errorString();
        return std::nullopt;
    }
    return entry;
}

}  // namespace orvek::engine
