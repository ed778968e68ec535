#pragma once

#include <functional>
#include <string>
#include <vector>

#include "binary_messenger.h"
#include "facility_registry.h"

class QWidget;

namespace orvek::engine {

// What the engine gives the application library at its entry point. The
// application builds its root widget inside rootContainer(); the engine owns
// the container and deletes the application's widgets with it.
class AppContext {
public:
    virtual ~AppContext() = default;

    virtual QWidget* rootContainer() = 0;
    virtual BinaryMessenger& messenger() = 0;
    virtual const FacilityRegistry& facilities() const = 0;
    virtual const std::vector<std::string>& arguments() const = 0;

    // Runs the callback once, after the next frame has been drawn.
    virtual void addPostFrameCallback(std::function<void()> callback) = 0;

    // Runs the callback once when the engine goes, before the root container
    // and its widgets, while the messenger still works and the event loop
    // can still be run: the application ends its work there. A later call
    // replaces the callback.
    virtual void setShutdownCallback(std::function<void()> callback) = 0;
};

// Signature of the application library's entry point (extern "C").
using AppEntryPoint = void (*)(AppContext* context);

}  // namespace orvek::engine
