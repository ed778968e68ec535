/*
 * Builds and owns the application's long-lived services as one Parts object, wiring each service
 * to ones made before it, and hands references to them to the shell. Parts' members are declared
 * in the order they are initialised, so each initializer uses only members that already exist.
 * When the task scope starts closing, the services with open asynchronous work are closed so that
 * their tasks end. The AppServices destructor waits up to kShutdownLimit for the scope; if tasks
 * remain, it gives up ownership of the parts instead of destroying them.
 */
#include "shell/app_services.h"

#include <QLoggingCategory>
#include <chrono>

#include "backend/service_backend.h"
#include "computer_info/computer_info_collector.h"
#include "file_picker.h"
#include "identity/app_client_registration.h"
#include "identity/local_identity.h"
#include "platform/curl/curl_http_client.h"
#include "platform/file_chooser.h"
#include "platform/powershell_runner.h"
#include "platform/preference_store.h"
#include "platform/qt/engine_window_channel.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/qt/qt_screen_grab.h"
#include "platform/qt/qt_tcp_probe.h"
#include "platform/task_scope.h"
#include "remote/remote_support.h"
#include "remote/rustdesk_agent.h"
#include "remote/rustdesk_repair.h"
#include "requests/desktop_screenshot.h"
#include "requests/outbox_store.h"
#include "requests/reverse_geocoder.h"
#include "requests/ui/service_request_screen.h"
#include "shell/company_info.h"
#include "shell/facility_url_opener.h"
#include "shell/shell_pages.h"
#include "update/update_check.h"
#include "update/update_control_transport.h"

#ifdef Q_OS_WIN
#include "platform/windows/windows_location.h"
#else
#include "platform/qt/qt_location.h"
#endif

Q_LOGGING_CATEGORY(lcServices, "orvek.services")

namespace orvek {

namespace {

#ifdef Q_OS_WIN
// Windows' own location service: Qt has no position source for Windows in a
// MinGW build.
using SystemLocation = WindowsLocation;

// On Windows the factory is WindowsLocation::systemLocation itself; the environment is not used.
SystemLocation::LocationFactory locationSource(const Environment&) {
    return WindowsLocation::systemLocation;
}
#else
// Development builds here take a recorded receiver log (the stand-in tree).
using SystemLocation = QtLocation;

// Elsewhere the source is chosen from the environment through QtLocation::sourceFor.
SystemLocation::SourceFactory locationSource(const Environment& environment) {
    return QtLocation::sourceFor(environment);
}
#endif

// Aborted work ends within a few turns of the event loop; this bounds a
// quit even if something does not.
constexpr std::chrono::milliseconds kShutdownLimit{1000};

// The host's file picker; without one (the host registered none) every pick
// is as if cancelled.
class FacilityFileChooser final : public FileChooser {
public:
    explicit FacilityFileChooser(engine::FilePicker* picker) : picker_(picker) {}

    QCoro::Task<QStringList> chooseFiles(QString filterLabel) override {
        // With no host picker the task ends at once with an empty list, which callers treat as a
        // cancelled pick.
        if (picker_ == nullptr) {
            qCInfo(lcServices) << "no file picker; nothing chosen";
            co_return QStringList();
        }
        co_return co_await picker_->pickFiles(std::move(filterLabel));
    }

    // The open picker ends as if cancelled, so that its task ends too.
    void close() {
        // Without a picker there is nothing open, so close does nothing.
        if (picker_ != nullptr) {
            picker_->close();
        }
    }

private:
    engine::FilePicker* picker_;
};

}  // namespace

// Declared in the order they are made; destroyed the other way round.
struct AppServices::Parts {
    // preferences is moved in first, because identity and registration dereference it.
    // registration's lambda asks rustDesk for its id only when called, and programPath falls back
    // to the running executable when program is empty.
    Parts(const Settings& settings, std::unique_ptr<PreferenceStore> preferenceStore,
          engine::BinaryMessenger& messenger, engine::UrlLauncher* urlLauncher,
          engine::FilePicker* filePicker, QString program)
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
          files(filePicker),
          location(locationSource(environment)),
          geocoder(http, settings.nominatimBase),
          screenshots({windowChannel, screenGrab, environment}),
          outbox(environment),
          requestFacilities{location,
                            files,
                            geocoder,
                            screenshots,
                            outbox,
                            settings.shopAddress,
                            settings.twoGisLocationBase},
          updateHelperSha256(settings.updateHelperSha256),
          programPath(program.isEmpty() ? WindowsUpdateControlTransport::runningExecutable()
                                        : std::move(program)),
          rustDeskRepair({launcher, environment, rustDesk, tasks}, settings.rustDeskHost),
          remoteSupport(
              {rustDesk, rustDeskRepair, backend, registration, identity, environment, tcpProbe},
              {settings.rustDeskHost, settings.rustDeskIdPort, settings.rustDeskRelayPort}),
          computerInfo(launcher, environment),
          remoteHelp{remoteSupport, computerInfo, launcher, environment} {
        // Each close aborts that service's open operations, so tasks waiting on them can end
        // before the deadline. Capturing this is valid because tasks is a member of this Parts and
        // dies with it.
        QObject::connect(&tasks, &TaskScope::closing, [this] {
            windowChannel.close();
            files.close();
            http.close();
            launcher.close();
            location.close();
            tcpProbe.close();
            remoteSupport.close();
            outbox.close();
        });
    }

    // Declared first, so it is made before every service and destroyed after all of them.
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
    // Its close, called when the scope closes, ends an open pick as if cancelled.
    FacilityFileChooser files;
    SystemLocation location;
    ReverseGeocoder geocoder;
    QtScreenGrab screenGrab;
    DesktopScreenshot screenshots;
    OutboxStore outbox;
    // Holds references to the members above it, plus copies of the shop address and the map base
    // from the settings.
    ServiceRequestFacilities requestFacilities;
    QString updateHelperSha256;
    QString programPath;
    // The one repair slot of the process, shared by every remote-help page.
    RustDeskRepair rustDeskRepair;
    QtTcpProbe tcpProbe;
    RemoteSupport remoteSupport;
    ComputerInfoCollector computerInfo;
    RemoteHelpServices remoteHelp;
};

AppServices::AppServices(const Settings& settings, std::unique_ptr<PreferenceStore> preferences,
                         engine::BinaryMessenger& messenger, engine::UrlLauncher* urlLauncher,
                         engine::FilePicker* filePicker, QString program)
    : parts_(std::make_unique<Parts>(settings, std::move(preferences), messenger, urlLauncher,
                                     filePicker, std::move(program))) {
}

AppServices::~AppServices() {
    // close returns false if tasks are still running after 1000 ms; release then gives up
    // ownership, so Parts and everything in it is never destroyed.
    if (!parts_->tasks.close(QDeadlineTimer(kShutdownLimit))) {
        // A task still running may touch any of them.
        qCWarning(lcServices) << "services left behind for a task that did not end";
        (void)parts_.release();
    }
}

ClientShell::Services AppServices::shellServices(
    std::function<void(std::function<void()>)> addPostFrameCallback) {
    // Every reference points into parts_, so the shell's services are valid only while this object
    // lives.
    return {*parts_->preferences,
            parts_->windowChannel,
            std::move(addPostFrameCallback),
            parts_->identity,
            parts_->registration,
            parts_->backend,
            parts_->tasks,
            parts_->urls,
            parts_->company,
            parts_->updateCheck,
            parts_->requestFacilities,
            [parts = parts_.get()] {
                // Each call builds a new transport from the captured raw Parts pointer, so the
                // factory must not be called after AppServices is gone.
                return std::make_unique<WindowsUpdateControlTransport>(
                    parts->launcher, parts->environment, parts->updateHelperSha256,
                    parts->programPath);
            },
            parts_->remoteHelp};
}

}  // namespace orvek
