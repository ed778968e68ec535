#pragma once

#include <QPointer>
#include <QWidget>

#include "facility_registry.h"
#include "plugin_registrar.h"

namespace orvek::engine {

// The Qt engine's registrar: a plug-in puts its facility into the registry
// that the application receives, and may use the view as the parent of the
// windows it opens.
class PluginRegistrar {
public:
    PluginRegistrar(FacilityRegistry& facilities, QPointer<QWidget> view)
        : facilities_(facilities), view_(std::move(view)) {}

    FacilityRegistry& facilities() { return facilities_; }
    QWidget* view() const { return view_; }

private:
    FacilityRegistry& facilities_;
    QPointer<QWidget> view_;
};

}  // namespace orvek::engine
