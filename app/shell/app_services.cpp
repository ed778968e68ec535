#include "app_services.h"

#include <QLoggingCategory>
#include <chrono>

#include "app_client_registration.h"
#include "company_info.h"
#include "curl_http_client.h"
#include "engine_window_channel.h"
#include "facility_url_opener.h"
#include "local_identity.h"
#include "powershell_runner.h"
#include "preference_store.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "qt_tcp_probe.h"
#include "remote_support.h"
#include "remote_support_screen.h"
#include "rustdesk_agent.h"
#include "rustdesk_repair.h"
#include "service_backend.h"
#include "task_scope.h"
#include "update_check.h"

Q_LOGGING_CATEGORY(lcServices, "orvek.services")

namespace orvek {

namespace {

// Aborted work ends within a few turns of the event loop; this bounds a
// quit even if something does not.
constexpr std::chrono::milliseconds kShutdownLimit{1000};

}  // namespace

// Declared in the order they are made; destroyed the other way round.
struct AppServices::Parts {
    Parts(const Settings& settings, std::unique_ptr<PreferenceStore> preferenceStore,
          engine::BinaryMessenger& messenger, engine::UrlLauncher* urlLauncher)
        : preferences(std::move(preferenceStore)),
          windowChannel(messenger, tasks),
          identity({launcher, environment, *preferences, tasks}),
          backend(http, identity, settings),
          rustDesk(launcher, environment, settings.rustDeskHost),
          registration({backend, identity, *preferences, environment,
                        [this] { return rustDesk.registeredRustDeskId(); }}),
          urls(urlLauncher, tasks),
          company(companyInfo(backend, settings)),
          powerShell(launcher, environment),
          updateCheck(backend, powerShell, settings.releasePublicKeyXml),
          rustDeskRepair({launcher, environment, rustDesk, tasks}, settings.rustDeskHost),
          remoteSupport({rustDesk, rustDeskRepair, backend, registration, identity, environment,
                         tcpProbe},
                        {settings.rustDeskHost, settings.rustDeskIdPort, settings.rustDeskRelayPort}),
          computerInfo(launcher, environment),
          remotePage{remoteSupport, tasks, computerInfo, launcher, environment} {
        QObject::connect(&tasks, &TaskScope::closing, [this] {
            windowChannel.close();
            http.close();
            launcher.close();
            tcpProbe.close();
            remoteSupport.close();
        });
    }

    TaskScope tasks;
    std::unique_ptr<PreferenceStore> preferences;
    EngineWindowChannel windowChannel;
    QtEnvironment environment;
    QtProcessLauncher launcher;
    CurlHttpClient http;
    // Made once: it holds the process's identity caches.
    LocalIdentity identity;
    ServiceBackend backend;
    RustDeskAgent rustDesk;
    AppClientRegistration registration;
    FacilityUrlOpener urls;
    CompanyInfo company;
    PowerShellRunner powerShell;
    UpdateCheck updateCheck;
    // The one repair slot of the process, shared by every remote-help page.
    RustDeskRepair rustDeskRepair;
    QtTcpProbe tcpProbe;
    RemoteSupport remoteSupport;
    ComputerInfoCollector computerInfo;
    RemoteSupportPageServices remotePage;
};

AppServices::AppServices(const Settings& settings, std::unique_ptr<PreferenceStore> preferences,
                         engine::BinaryMessenger& messenger, engine::UrlLauncher* urlLauncher)
    : parts_(std::make_unique<Parts>(settings, std::move(preferences), messenger, urlLauncher)) {
}

AppServices::~AppServices() {
    if (!parts_->tasks.close(QDeadlineTimer(kShutdownLimit))) {
        // A task still running may touch any of them.
        qCWarning(lcServices) << "services left behind for a task that did not end";
        (void)parts_.release();
    }
}

ClientShell::Services AppServices::shellServices(
    std::function<void(std::function<void()>)> addPostFrameCallback) {
    return {*parts_->preferences, parts_->windowChannel, std::move(addPostFrameCallback),
            parts_->identity,     parts_->registration,  parts_->backend,
            parts_->tasks,        parts_->urls,          parts_->company,
            parts_->updateCheck,  parts_->remotePage};
}

}  // namespace orvek
