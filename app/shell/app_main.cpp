// The application library's entry point: the engine calls it once, with the
// view's root container ready, before the first frame.

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "app_context.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/settings.h"
#include "shell/app_services.h"
#include "shell/client_shell.h"
#include "shell/orvek_windows_app.h"

Q_LOGGING_CATEGORY(lcEntry, "orvek.entry")

extern "C" Q_DECL_EXPORT void orvek_app_main(orvek::engine::AppContext* context) {
    // Nothing may unwind into the engine.
    try {
        const orvek::QtEnvironment environment;
        auto services = std::make_shared<orvek::AppServices>(
            orvek::buildSettings(),
            std::make_unique<orvek::FilePreferenceStore>(
                orvek::FilePreferenceStore::userFilePath(environment)),
            context->messenger(), context->facilities().urlLauncher(),
            context->facilities().filePicker());

        QWidget* container = context->rootContainer();
        auto* app = new orvek::OrvekWindowsApp(container);
        app->setScreen(new orvek::ClientShell(
            services->shellServices([context](std::function<void()> callback) {
                context->addPostFrameCallback(std::move(callback));
            }),
            orvek::buildTimings(environment)));
        auto* layout = container->layout();
        if (layout == nullptr) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(app);
        app->show();

        // The screens go first, so that nothing is shown or answered any
        // more; then the services end their work and go.
        context->setShutdownCallback(
            [app = QPointer<QWidget>(app), services = std::move(services)]() mutable {
                delete app.data();
                services.reset();
            });
    } catch (const std::exception& error) {
        qCCritical(lcEntry) << "application start failed:" << error.what();
    }
}
