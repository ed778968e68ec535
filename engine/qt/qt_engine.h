#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "app_context.h"
#include "engine.h"
#include "facility_registry.h"
#include "qt_plugin_registrar.h"
#include "queued_messenger.h"

namespace orvek::engine {

// The engine on Qt: the loaded application entry point, the two ends of the
// host-application messenger and the facilities the host registers. The view
// controller starts the application with it.
class QtEngine final : public Engine {
public:
    // Null when the application library or its entry point cannot be loaded.
    static std::unique_ptr<QtEngine> create(const EngineProject& project);

    BinaryMessenger& messenger() override { return *hostEnd_; }
    PluginRegistrar& registrarForPlugin(const std::string& pluginName) override;
    void setNextFrameCallback(std::function<void()> callback) override;
    void reloadSystemFonts() override;

    BinaryMessenger& appMessenger() { return *appEnd_; }
    const FacilityRegistry& facilities() const { return facilities_; }
    const std::vector<std::string>& arguments() const { return arguments_; }
    AppEntryPoint entryPoint() const { return entryPoint_; }

    // The widget that plug-ins use as the parent of their windows.
    void attachView(QWidget* view) { view_ = view; }
    std::function<void()> takeNextFrameCallback() { return std::exchange(nextFrame_, {}); }

private:
    QtEngine(AppEntryPoint entryPoint, std::vector<std::string> arguments);

    AppEntryPoint entryPoint_;
    std::vector<std::string> arguments_;
    std::unique_ptr<QueuedMessenger> hostEnd_;
    std::unique_ptr<QueuedMessenger> appEnd_;
    FacilityRegistry facilities_;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
    QPointer<QWidget> view_;
    std::function<void()> nextFrame_;
};

}  // namespace orvek::engine
