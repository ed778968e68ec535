/*
 * Builds the remote-help page and passes its two actions to the shared RemoteSupport service. The
 * constructor lays out a notice, the profile summary, the request and open buttons, the
 * computer-info button and a hidden status box. The buttons call requestSupport or openRustDesk,
 * or emit computerInfoRequested. Both actions check and set busy_, then start a coroutine in the
 * task scope that hands the service a RemoteSupportView from view(). The view and the coroutines
 * reach the page only through a QPointer, so messages stop when the page is hidden or destroyed,
 * while the service keeps working.
 */
#include "remote/ui/remote_support_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "controls/notice_box.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "profile/ui/profile_summary.h"

namespace orvek {

namespace {

constexpr int kPanelGap = 16;
constexpr int kButtonGap = 12;

}  // namespace

RemoteSupportScreen::RemoteSupportScreen(const ClientProfile& profile, Services services,
                                         QWidget* brandingControl, QWidget* parent)
    : AppPage(QStringLiteral("Удалённая помощь"),
              QStringLiteral("Клиент разрешает подключение, а специалист ORVEK видит его данные "
                             "в операторской очереди."),
              QStringLiteral("assets/services/networks.jpg"), parent),
      services_(services),
      profile_(profile),
      summary_(new ProfileSummary(profile)),
      requestButton_(new OrvekPrimaryButton(QStringLiteral("Получить удалённую помощь"),
                                            QStringLiteral("screen_share"),
                                            [this] { requestSupport(); })),
      openButton_(new OrvekOutlineButton(QStringLiteral("Открыть модуль"),
                                         QStringLiteral("open_in_new"),
                                         [this] { openRustDesk(); })),
      computerInfoButton_(new OrvekOutlineButton(QStringLiteral("Сведения о компьютере"),
                                                 QStringLiteral("monitor_heart"),
                                                 [this] { emit computerInfoRequested(); })),
      status_(new StatusBox(QString(), true)) {
    summary_->setObjectName(QStringLiteral("remoteProfileSummary"));
    requestButton_->setObjectName(QStringLiteral("remoteRequest"));
    openButton_->setObjectName(QStringLiteral("remoteOpen"));
    computerInfoButton_->setObjectName(QStringLiteral("remoteComputerInfo"));
    status_->setObjectName(QStringLiteral("remoteStatus"));
    status_->hide();

    auto* notice = new NoticeBox(
        QStringLiteral("verified_user"), QStringLiteral("Подключение только с разрешения клиента"),
        QStringLiteral("Нажмите одну кнопку, программа сама запустит модуль удалённой помощи и "
                       "отправит специалисту ORVEK данные для подключения. Подключение начнётся "
                       "только после вашего разрешения."));
    notice->setObjectName(QStringLiteral("remoteNotice"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    // A stretch factor of 1 on both gives the request and open buttons equal shares of the row.
    buttons->addWidget(requestButton_, 1);
    buttons->addWidget(openButton_, 1);

    auto* panel = new OrvekPanel;
    QVBoxLayout* column = panel->bodyLayout();
    column->setSpacing(kPanelGap);
    column->addWidget(notice);
    column->addWidget(summary_);
    column->addLayout(buttons);
    column->addWidget(computerInfoButton_);
    bodyLayout()->addWidget(panel);
    bodyLayout()->addWidget(status_);
    // The desktop branding switch comes last.
    if (brandingControl != nullptr) {
        brandingControl->setParent(this);
        bodyLayout()->addWidget(brandingControl);
    }
}

void RemoteSupportScreen::setProfile(const ClientProfile& profile) {
    // requestSupport checks and sends the copy in profile_; the summary only displays it.
    profile_ = profile;
    summary_->setProfile(profile);
}

RemoteSupportView RemoteSupportScreen::view() {
    // The view's functions may run after the page is gone. The QPointer becomes null at that
    // point, so each function checks it first.
    const QPointer<RemoteSupportScreen> self(this);
    return {
        [self](const QString& message, bool success) {
            // Messages that arrive while the page is hidden are dropped, not queued for later.
            if (self && !self->isHidden()) {
                self->showStatus(message, success);
            }
        },
        [self] { return self && !self->isHidden(); },
    };
}

void RemoteSupportScreen::showStatus(const QString& message, bool success) {
    status_->present(message, success);
}

void RemoteSupportScreen::setBusy(bool busy) {
    busy_ = busy;
    requestButton_->setBusy(busy);
}

void RemoteSupportScreen::requestSupport() {
    // One busy_ flag covers both actions, so neither can start while either one is running.
    if (busy_) {
        return;
    }
    if (!profile_.isReady()) {
        showStatus(QStringLiteral("Сначала заполните профиль клиента."), false);
        return;
    }
    setBusy(true);
    // profile_ is copied into the task, so a later setProfile does not change a request that is
    // already running.
    services_.tasks.start(runRequest(profile_));
}

QCoro::Task<void> RemoteSupportScreen::runRequest(ClientProfile profile) {
    // After the await, the page is reached only through self, since it may have been destroyed in
    // the meantime; busy is cleared only if the page is still shown.
    const QPointer<RemoteSupportScreen> self(this);
    // The service outlives the page; the page may go while this runs.
    RemoteSupport& support = services_.support;
    const RemoteSupportView shown = view();
    co_await support.requestSupport(std::move(profile), shown);
    if (self && !self->isHidden()) {
        self->setBusy(false);
    }
}

void RemoteSupportScreen::openRustDesk() {
    if (busy_) {
        return;
    }
    setBusy(true);
    services_.tasks.start(runOpen());
}

QCoro::Task<void> RemoteSupportScreen::runOpen() {
    // This follows the same pattern as runRequest: the view is built before the await, and
    // afterwards the page is touched only through self.
    const QPointer<RemoteSupportScreen> self(this);
    RemoteSupport& support = services_.support;
    const RemoteSupportView shown = view();
    co_await support.openRustDesk(shown);
    if (self && !self->isHidden()) {
        self->setBusy(false);
    }
}

}  // namespace orvek
