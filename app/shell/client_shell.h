#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "push/app_push_message.h"
#include "requests/service_request_submission.h"
#include "shell/client_shell_state.h"
#include "shell/client_shell_timings.h"
#include "standard_method_codec.h"
#include "update/update_notifications.h"

namespace orvek {

class AppClientRegistration;
class InAppUpdateController;
class LocalIdentity;
class OutboxSender;
struct CompanyInfo;
class PreferenceStore;
class PushMessageQueue;
class PushPoller;
struct RemoteHelpServices;
class ServiceBackend;
struct ServiceRequestFacilities;
class SideNav;
class TaskScope;
class UpdateCheck;
class UrlOpener;
class WindowChannel;

// The spine of the application: owns the customer's profile, runs the startup
// order, answers the host's window commands and shows one full-window screen
// at a time.
//
//   startup check --no required update--> identity in progress --> work
//        |                                        |
//        +--required update--> required update    +--failure--> identity failed
//                                    ^                          | "Повторить"
//   work --a check finds a required--+      identity in progress <+
//
// Push messages are polled from the end of the identity step until a
// required update is found or the shell goes; each is shown in a bar at the
// bottom of the window, one after another. The requests that wait in the
// outbox are sent from the end of the identity step too, and after every
// call the server answered; the outcome of each is shown in the same bars.
//
// Startup: the window-command handler is installed and the profile load
// started at construction; the update poller and the startup checks start
// after the first frame. The profile is registered in the background once
// both the identity and a non-empty profile are there (by whichever of the
// two comes last) and after every save.
//
// Every step is started in the task scope and may outlive the shell: after
// each await it checks its QPointer and drops the rest when the shell is gone.
class ClientShell : public QWidget {
    Q_OBJECT

public:
    struct Services {
        PreferenceStore& preferences;
        WindowChannel& windowChannel;
        // Runs a callback once, after the next frame has been drawn.
        std::function<void(std::function<void()>)> addPostFrameCallback;
        LocalIdentity& identity;
        AppClientRegistration& registration;
        ServiceBackend& backend;
        // Every step that nobody awaits runs here; the services outlive it.
        TaskScope& tasks;
        // Links the pages hand to the system's default applications.
        UrlOpener& urls;
        const CompanyInfo& company;
        // The release check on the website, with the signature's verification.
        UpdateCheck& updateCheck;
        // Location, files and addresses for the request page.
        const ServiceRequestFacilities& requestFacilities;
        // Makes the way to the update helper for the shell's update controller.
        std::function<std::unique_ptr<UpdateControlTransport>()> updateControlTransport;
        // The remote-help page's services.
        const RemoteHelpServices& remoteHelp;
    };

    explicit ClientShell(Services services, ClientShellTimings timings = {},
                         QWidget* parent = nullptr);
    ~ClientShell() override;

    const ClientProfile& profile() const { return state_.profile; }
    ShellPage selectedPage() const { return state_.selectedPage; }
    ShellScreen screen() const { return shownScreen(state_); }
    InAppUpdateController& updateController() { return *updateController_; }

    // The profile screen's save action: normalises and stores the profile,
    // then takes it into use. A storage failure reaches the caller unchanged
    // and leaves the shell's profile as it was.
    QCoro::Task<void> saveProfile(ClientProfile profile);

    // Ends the push polling for good in this run: a required update was found.
    void stopPushPolling();

signals:
    void profileChanged(const orvek::ClientProfile& profile);
    // Another full-window screen has replaced the one shown.
    void screenShown(orvek::ShellScreen screen);

private:
    QCoro::Task<void> loadProfile();
    QCoro::Task<void> runStartupChecks();
    // Ends in the work layout or the identity-failed screen; never throws.
    QCoro::Task<void> initializeSecureIdentity();
    // "Повторить": the identity load and the session number are asked afresh.
    void retrySecureIdentity();
    // Not awaited; registration drops its own failures.
    void registerInBackground();
    void startUpdatePolling();
    // One poll at once, then one every push poll interval.
    void startPushPolling();
    // Raises the window and queues the message's bar: true once queued,
    // false when the shell is gone; throws when the host did not raise it.
    QCoro::Task<bool> showPushMessage(AppPushMessage message);
    // Never throws. A check already running, or one without manual, shows
    // nothing of its own.
    QCoro::Task<void> checkForUpdates(bool manual);
    // A transient message that replaces the one shown.
    void showUpdateStatus(const QString& text);
    // The gate's install action.
    QCoro::Task<void> installRequiredUpdate();
    QCoro::Task<void> showFromTray();
    QCoro::Task<engine::MethodReply> handleNativeWindowCommand(engine::MethodCall call);
    void selectPage(ShellPage page);
    void dispose();

    // Shows the screen that the state calls for and passes the state on to it.
    void build();
    QWidget* buildScreen(ShellScreen screen);
    QWidget* buildWorkLayout();
    void showSelectedPage();

    Services services_;
    ClientShellTimings timings_;
    ClientShellState state_;
    QTimer updateTimer_;
    PushPoller* pushPoller_;
    PushMessageQueue* pushMessages_;
    ServiceRequestSubmission outboxSubmission_;
    OutboxSender* outboxSender_;
    // Made with the shell and disposed with it.
    InAppUpdateController* updateController_ = nullptr;
    UpdateNotificationTracker updateNotifications_;

    QWidget* view_ = nullptr;
    ShellScreen viewScreen_ = ShellScreen::startupCheck;
    // The release the shown gate names.
    std::optional<RequiredWindowsUpdate> viewUpdate_;
    QPointer<SideNav> sideNav_;
    QPointer<QWidget> pageHolder_;
    QPointer<QWidget> page_;
    std::optional<ShellPage> shownPage_;
};

}  // namespace orvek
