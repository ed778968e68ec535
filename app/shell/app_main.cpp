// The application library's entry point: the engine calls it once, with the
// view's root container ready, before the first frame.

#include <QLoggingCategory>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "app_context.h"
#include "engine_window_channel.h"
#include "file_preference_store.h"
#include "orvek_windows_app.h"
#include "qt_environment.h"
#include "settings.h"

Q_LOGGING_CATEGORY(lcEntry, "orvek.entry")

extern "C" Q_DECL_EXPORT void orvek_app_main(orvek::engine::AppContext* context) {
    // Nothing may unwind into the engine.
    try {
        QWidget* container = context->rootContainer();
        auto preferences = std::make_unique<orvek::FilePreferenceStore>(
            orvek::FilePreferenceStore::userFilePath(orvek::QtEnvironment()));
        auto channel = std::make_unique<orvek::EngineWindowChannel>(context->messenger());
        auto* app = new orvek::OrvekWindowsApp(
            orvek::buildSettings(), std::move(preferences), std::move(channel),
            [context](std::function<void()> callback) {
                context->addPostFrameCallback(std::move(callback));
            },
            container);
        auto* layout = container->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(app);
        app->show();
    } catch (const std::exception& error) {
        qCCritical(lcEntry) << "application start failed:" << error.what();
    }
}
