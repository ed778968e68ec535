/*
 * Drives the application's one window. The constructor wires the push poller, the outbox sender
 * and the update controller to the shared services, starts the profile load, and leaves the update
 * timer and the startup checks for after the first frame. Each coroutine changes state_ and then
 * calls build(), which works out the full-window screen from that state alone and replaces the
 * view only when the screen, or the release a required-update gate names, differs. In the work
 * layout, build() also passes the state to the side navigation and swaps the page when the
 * selection changed. dispose() removes every hook the shell put into the longer-lived services.
 */
#include "shell/client_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <stdexcept>

#include "controls/button_keys.h"
#include "controls/centred_box.h"
#include "controls/keyboard_focus.h"
#include "controls/progress_notice.h"
#include "controls/snack_bar.h"
#include "identity/app_client_registration.h"
#include "identity/local_identity.h"
#include "identity/local_identity_failure.h"
#include "platform/preference_store.h"
#include "platform/task_scope.h"
#include "platform/window_channel.h"
#include "profile/kz_phone.h"
#include "profile/profile_storage.h"
#include "profile/ui/profile_screen.h"
#include "push/push_poller.h"
#include "push/ui/push_message_queue.h"
#include "remote/ui/remote_support_screen.h"
#include "requests/outbox_sender.h"
#include "requests/outbox_store.h"
#include "requests/ui/history_screen.h"
#include "requests/ui/service_request_screen.h"
#include "shell/identity_failed_card.h"
#include "shell/shell_pages.h"
#include "shell/side_nav.h"
#include "update/in_app_update.h"
#include "update/ui/required_update_gate.h"
#include "update/ui/update_gate.h"
#include "update/ui/update_progress_view.h"
#include "update/update_check.h"

// All of the shell's log lines go through this one category, so they can be filtered together
// under orvek.shell.
Q_LOGGING_CATEGORY(lcShell, "orvek.shell")

namespace orvek {

// Members are built in their header order, so outboxSubmission_ exists before outboxSender_ is
// handed it; reordering those two would pass the sender an object not yet constructed. The
// poller's profile lambda reads state_.profile at each poll, so it always sees the latest load or
// save.
ClientShell::ClientShell(Services services, ClientShellTimings timings, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      timings_(timings),
      pushPoller_(new PushPoller(
          {services_.preferences, services_.identity, services_.registration, services_.backend,
           services_.tasks},
          timings_.pushPollInterval, [this] { return state_.profile; },
          [this](AppPushMessage message) { return showPushMessage(std::move(message)); }, this)),
      pushMessages_(new PushMessageQueue(this, services_.urls, timings_.pushMessageShownFor)),
      outboxSubmission_(services_.backend, services_.registration),
      outboxSender_(new OutboxSender(services_.requestFacilities.outbox, outboxSubmission_,
                                     services_.tasks, timings_.outbox, this)) {
    setObjectName(QStringLiteral("clientShell"));
    letEnterPressButtons(*qApp);
    // Outbox outcomes share the bar queue with push messages, with id 0 and the last two fields
    // empty.
    connect(outboxSender_, &OutboxSender::sent, this, [this](const QString& number) {
        pushMessages_->enqueue(
            {0, QStringLiteral("Сохранённая заявка отправлена. Номер: ") + number + u'.', {}, {}});
    });
    connect(outboxSender_, &OutboxSender::refused, this, [this](int status) {
        pushMessages_->enqueue({0,
                                QStringLiteral("Сохранённую заявку не удалось отправить: ") +
                                    QString::number(status) + u'.',
                                {},
                                {}});
    });
    // Removed in dispose(), before this object goes away.
    services_.backend.setSucceededListener([this] { outboxSender_->nudge(); });
    // Zero margins, so each screen that build() adds fills the shell edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Without a factory, the controller is given a null transport.
    std::unique_ptr<UpdateControlTransport> transport =
        services_.updateControlTransport ? services_.updateControlTransport() : nullptr;
    updateController_ = new InAppUpdateController(std::move(transport), services_.tasks,
                                                  timings_.updateController, {}, {}, this);

    // Timer checks pass manual as false, so a poll shows nothing unless it finds a required
    // update.
    updateTimer_.setInterval(timings_.updatePollInterval);
    connect(&updateTimer_, &QTimer::timeout, this,
            [this] { services_.tasks.start(checkForUpdates(false)); });

    // The handler is removed in dispose(), before this object goes away.
    services_.windowChannel.setCallHandler(
        [this](engine::MethodCall call) { return handleNativeWindowCommand(std::move(call)); });
    // Started before the first build(); whatever the profile holds, the first screen is the
    // startup check, and loadProfile rebuilds once the stored values are read.
    services_.tasks.start(loadProfile());
    // The QPointer keeps the callback harmless if the shell is destroyed before the first frame is
    // drawn.
    services_.addPostFrameCallback([self = QPointer<ClientShell>(this)] {
        if (self) {
            self->startUpdatePolling();
            self->services_.tasks.start(self->runStartupChecks());
        }
    });
    // With the initial state this is the startup-check screen, because startupChecksDone is still
    // false.
    build();
}

ClientShell::~ClientShell() {
    // The services outlive the shell, so every hook into them has to come out here.
    dispose();
}

// The timer stops first, so no new check starts during teardown. The backend listener and the
// window handler both capture this; left in place, they would call into a destroyed shell.
void ClientShell::dispose() {
    updateTimer_.stop();
    pushPoller_->stop();
    outboxSender_->stop();
    services_.backend.setSucceededListener({});
    updateController_->dispose();
    services_.windowChannel.setCallHandler({});
}

// A reload failure leaves the profile empty and the screen unchanged, and nothing is registered.
QCoro::Task<void> ClientShell::loadProfile() {
    QPointer<ClientShell> self(this);
    PreferenceStore& store = services_.preferences;
    try {
        co_await store.reload();
    } catch (const std::exception& error) {
        qCWarning(lcShell) << "profile load failed:" << error.what();
        co_return;
    }
    if (!self) {
        co_return;
    }
    // A missing key reads as an empty string, so a first run gives an all-empty profile.
    const auto read = [&store](const char* key) {
        return store.getString(QString::fromLatin1(key)).value_or(QString());
    };
    state_.profile = {read("phone"), read("first_name"), read("last_name"), read("company")};
    emit profileChanged(state_.profile);
    build();
    // This catches the case where the identity step finished first while the profile was still
    // empty and so registered nothing.
    if (state_.identityReady && state_.profile.isNonEmpty()) {
        registerInBackground();
    }
}

QCoro::Task<void> ClientShell::saveProfile(ClientProfile profile) {
    // The normalised candidate is both stored and taken into use, so the shell never holds a
    // different form than the store; for example, " Иван " is kept as "Иван".
    const ClientProfile candidate{normalizeKzPhone(profile.phone), profile.firstName.trimmed(),
                                  profile.lastName.trimmed(), profile.company.trimmed()};
    QPointer<ClientShell> self(this);
    co_await persistClientProfile(services_.preferences, candidate);
    if (!self) {
        co_return;
    }
    state_.profile = candidate;
    emit profileChanged(state_.profile);
    build();
    registerInBackground();
}

QCoro::Task<void> ClientShell::runStartupChecks() {
    QPointer<ClientShell> self(this);
    // The update check is awaited before the identity step, so a required update can keep the
    // identity step from running at all.
    co_await checkForUpdates(false);
    if (!self) {
        co_return;
    }
    // Set even when the check failed or found nothing, so shownScreen moves on to the identity
    // step, or to the gate when a required update was taken.
    state_.startupChecksDone = true;
    build();
    // With a required update the identity is left alone for this run.
    if (!state_.requiredUpdate) {
        co_await initializeSecureIdentity();
    }
}

QCoro::Task<void> ClientShell::initializeSecureIdentity() {
    QPointer<ClientShell> self(this);
    // These three steps put up the identity-progress screen, both at startup and on a retry from
    // the failure card, since startupChecksDone is already true by then.
    state_.identityInProgress = true;
    state_.identityError.reset();
    build();
    bool loaded = false;
    try {
        // The identity's value is not kept here; only whether the call threw matters.
        co_await services_.identity.localClientIdentity();
        loaded = true;
    } catch (const std::exception& failure) {
        qCWarning(lcShell) << "protected identity unavailable:" << failure.what();
    } catch (...) {
        qCWarning(lcShell) << "protected identity unavailable";
    }
    if (!self) {
        co_return;
    }
    state_.identityInProgress = false;
    // identityReady is what lets loadProfile start the registration later.
    state_.identityReady = loaded;
    // The one fixed text, whatever the failure said.
    state_.identityError =
        loaded ? std::nullopt : std::optional<QString>(LocalIdentityFailure().message());
    build();
    if (!loaded) {
        co_return;
    }
    // The work that needs the identity starts here: push polling and the
    // background registration.
    startPushPolling();
    outboxSender_->start();
    if (state_.profile.isNonEmpty()) {
        registerInBackground();
    }
}

void ClientShell::retrySecureIdentity() {
    // The retry is made ready before the step runs again, so the new attempt asks afresh instead
    // of reusing the failed one.
    services_.identity.retrySecureIdentity();
    services_.tasks.start(initializeSecureIdentity());
}

void ClientShell::registerInBackground() {
    // Registers the profile exactly as it stands at the moment of the call.
    services_.tasks.start(services_.registration.registerAppClient(state_.profile));
}

void ClientShell::startPushPolling() {
    pushPoller_->start();
}

void ClientShell::stopPushPolling() {
    pushPoller_->stop();
}

QCoro::Task<bool> ClientShell::showPushMessage(AppPushMessage message) {
    QPointer<ClientShell> self(this);
    // The deadline limits how long a host that does not answer can hold up this message's poll.
    const engine::MethodReply reply = co_await services_.windowChannel.invoke(
        QStringLiteral("showMainWindow"), {}, QDeadlineTimer(timings_.raiseWindowLimit));
    if (reply.kind != engine::MethodReply::Kind::success) {
        // Its id stays unstored, so a later poll shows it again.
        throw std::runtime_error("the host did not raise the window");
    }
    // Checked only after the reply, because the reply may arrive once the shell is gone.
    if (!self) {
        co_return false;
    }
    pushMessages_->enqueue(std::move(message));
    co_return true;
}

void ClientShell::startUpdatePolling() {
    // The first tick comes one interval after the start; the startup check
    // covers the time before it.
    updateTimer_.start();
}

QCoro::Task<void> ClientShell::checkForUpdates(bool manual) {
    // No new release may appear while an installation runs or is unclear.
    const UpdateProgress& progress = updateController_->progress();
    // Both guards come before updateCheckRunning is set, so an early return never leaves the flag
    // stuck.
    if (progress.active() || progress.phase == UpdatePhase::uncertain) {
        if (manual) {
            showUpdateStatus(progress.text());
        }
        co_return;
    }
    if (state_.updateCheckRunning) {
        if (manual) {
            showUpdateStatus(QStringLiteral("Проверка обновления уже выполняется."));
        }
        co_return;
    }
    QPointer<ClientShell> self(this);
    // The rebuild passes the running flag to the side navigation while the check is under way.
    state_.updateCheckRunning = true;
    build();
    UpdateCheckOutcome outcome;
    try {
        outcome = co_await services_.updateCheck.check();
    } catch (const std::exception& failure) {
        // Only the close of the application gets here; the shell is gone then.
        qCDebug(lcShell) << "update check ended:" << failure.what();
    }
    if (!self) {
        co_return;
    }
    if (outcome.requiredUpdate) {
        // Never cleared again; only a greater build replaces it.
        if (takeRequiredUpdate(state_, *outcome.requiredUpdate)) {
            stopPushPolling();
            // The rebuild swaps to the gate, or to a new gate when the release differs from the
            // one shown.
            build();
            // Told once per build; what the host answers changes nothing here.
            co_await updateNotifications_.notifyTrustedRelease(
                outcome.requiredUpdate->build,
                updateNotificationSender(services_.windowChannel, *outcome.requiredUpdate));
            if (!self) {
                co_return;
            }
        }
    } else if (manual) {
        showUpdateStatus(outcome.manualText());
    }
    // Reached on every path where the shell survives, so the next timer tick or manual check can
    // run.
    state_.updateCheckRunning = false;
    build();
}

void ClientShell::showUpdateStatus(const QString& text) {
    SnackBar::showOn(this, text);
}

QCoro::Task<void> ClientShell::installRequiredUpdate() {
    // Without a required update this does nothing, since the controller needs a build to target.
    if (state_.requiredUpdate) {
        co_await updateController_->start(state_.requiredUpdate->build);
    }
}

QCoro::Task<void> ClientShell::showFromTray() {
    co_await services_.windowChannel.invoke(QStringLiteral("showMainWindow"), {});
}

QCoro::Task<engine::MethodReply> ClientShell::handleNativeWindowCommand(engine::MethodCall call) {
    // Other methods, unknown commands, and arguments that are not strings still get success; an
    // argument that is not a string becomes an empty command, which matches nothing.
    if (call.method == "trayCommand") {
        const std::string* text = call.argument.as<std::string>();
        const std::string command = text != nullptr ? *text : std::string();
        if (command == "show") {
            try {
                // The failure is logged and not passed on, so the host still receives success.
                co_await showFromTray();
            } catch (const std::exception& error) {
                qCWarning(lcShell) << "showMainWindow failed:" << error.what();
            }
        } else if (command == "request") {
            selectPage(ShellPage::serviceRequest);
        } else if (command == "support") {
            selectPage(ShellPage::remoteSupport);
        }
    }
    co_return engine::MethodReply::success();
}

void ClientShell::selectPage(ShellPage page) {
    // Info, not debug: the log of a support case shows which page the
    // customer opened, and the Windows end-to-end test waits for this line.
    qCInfo(lcShell) << "page" << static_cast<int>(page) << "selected";
    state_.selectedPage = page;
    build();
}

void ClientShell::build() {
    // Examples: a change from the startup check to the work layout differs in screen, so a new
    // view is built; a second required release with a greater build keeps the same screen but
    // changes viewUpdate_, so the gate is rebuilt.
    const ShellScreen screen = shownScreen(state_);
    // A newer required release replaces the gate of an older one.
    const bool otherRelease =
        screen == ShellScreen::requiredUpdate && viewUpdate_ != state_.requiredUpdate;
    if (view_ == nullptr || screen != viewScreen_ || otherRelease) {
        if (view_ != nullptr) {
            // Later, not now: the old view may hold the button whose click
            // brought us here.
            view_->hide();
            view_->deleteLater();
        }
        // These point into the old view, which is about to go. Resetting shownPage_ makes
        // showSelectedPage create a page in the new holder.
        sideNav_ = nullptr;
        pageHolder_ = nullptr;
        page_ = nullptr;
        shownPage_.reset();
        view_ = buildScreen(screen);
        viewScreen_ = screen;
        viewUpdate_ = state_.requiredUpdate;
        layout()->addWidget(view_);
        // Now rather than on the next turn of the event loop, which would
        // leave one frame without a screen.
        view_->show();
        // A push message stays over whichever screen comes.
        pushMessages_->raise();
        // The work layout's page takes the focus itself, below.
        if (screen != ShellScreen::work) {
            focusFirstControl(view_);
        }
        emit screenShown(screen);
    }
    // Only buildWorkLayout sets sideNav_, so this runs only on the work screen, including rebuilds
    // that keep the same view.
    if (sideNav_ != nullptr) {
        sideNav_->setSelectedPage(state_.selectedPage);
        sideNav_->setProfile(state_.profile);
        sideNav_->setUpdateCheckRunning(state_.updateCheckRunning);
        showSelectedPage();
    }
}

QWidget* ClientShell::buildScreen(ShellScreen screen) {
    QWidget* view = nullptr;
    switch (screen) {
        case ShellScreen::requiredUpdate:
            // Dereferencing is fine here, because shownScreen returns requiredUpdate only when a
            // required update is set.
            view = buildRequiredUpdateGate(
                *state_.requiredUpdate,
                new UpdateProgressControls(*updateController_, services_.tasks, [this] {
                    // The install runs in the task scope, so leaving the gate does not cut it
                    // short.
                    services_.tasks.start(installRequiredUpdate());
                }));
            view->setObjectName(QStringLiteral("requiredUpdateView"));
            break;
        case ShellScreen::startupCheck:
            view = updateGate(new ProgressNotice(
                QStringLiteral("Проверяем обязательное обновление ORVEK Service...")));
            view->setObjectName(QStringLiteral("startupCheckView"));
            break;
        case ShellScreen::identityInProgress:
            view = new ProgressNotice(QStringLiteral("Защищаем идентификатор этого компьютера..."));
            view->setObjectName(QStringLiteral("identityProgressView"));
            break;
        case ShellScreen::identityFailed: {
            // With no error text, the card is given an empty string.
            auto* card = new IdentityFailedCard(state_.identityError.value_or(QString()));
            connect(card, &IdentityFailedCard::retryRequested, this,
                    &ClientShell::retrySecureIdentity);
            view = centredBox(card);
            view->setObjectName(QStringLiteral("identityFailedView"));
            break;
        }
        case ShellScreen::work:
            view = buildWorkLayout();
            view->setObjectName(QStringLiteral("workLayout"));
            break;
    }
    return view;
}

QWidget* ClientShell::buildWorkLayout() {
    auto* work = new QWidget;
    auto* row = new QHBoxLayout(work);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* nav = new SideNav;
    // Selecting a page goes through selectPage, so it is logged and triggers a rebuild.
    connect(nav, &SideNav::pageSelected, this, &ClientShell::selectPage);
    connect(nav, &SideNav::updateCheckRequested, this,
            [this] { services_.tasks.start(checkForUpdates(true)); });
    row->addWidget(nav);

    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the page all the width the navigation leaves free.
    row->addWidget(holder, 1);

    // build() and showSelectedPage read these after the layout is added.
    sideNav_ = nav;
    pageHolder_ = holder;
    return work;
}

void ClientShell::showSelectedPage() {
    // Choosing the page already shown keeps its widget, and with it whatever was typed.
    if (shownPage_ == state_.selectedPage) {
        return;
    }
    if (page_ != nullptr) {
        page_->hide();
        page_->deleteLater();
    }
    // The page saves through the shell's saveProfile, so every save is normalised and then taken
    // into use.
    page_ = createShellPage(
        state_.selectedPage,
        {state_.profile, [this](ClientProfile profile) { return saveProfile(std::move(profile)); },
         services_.tasks, services_.urls, services_.company, services_.backend,
         services_.registration, services_.requestFacilities, services_.remoteHelp});
    // Qt drops these connections when the page is destroyed, so a deleted page receives no further
    // profiles.
    if (auto* profileScreen = qobject_cast<ProfileScreen*>(page_.data())) {
        // Only a profile the shell takes into use resets what was typed.
        connect(this, &ClientShell::profileChanged, profileScreen, &ProfileScreen::setProfile);
    }
    if (auto* request = qobject_cast<ServiceRequestScreen*>(page_.data())) {
        // The request goes out with the profile the shell holds now.
        connect(this, &ClientShell::profileChanged, request, &ServiceRequestScreen::setProfile);
    }
    if (auto* remote = qobject_cast<RemoteSupportScreen*>(page_.data())) {
        connect(this, &ClientShell::profileChanged, remote, &RemoteSupportScreen::setProfile);
    }
    if (auto* history = qobject_cast<HistoryScreen*>(page_.data())) {
        // Every profile the shell takes into use loads the list again.
        connect(this, &ClientShell::profileChanged, history, &HistoryScreen::setProfile);
    }
    shownPage_ = state_.selectedPage;
    // The holder's layout owns the page from here until it is replaced.
    pageHolder_->layout()->addWidget(page_);
    page_->show();
    // Whether chosen by key or by click, the page is where the work goes on.
    focusFirstControl(page_);
}

}  // namespace orvek
