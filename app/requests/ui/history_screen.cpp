/*
 * Shows a customer's request history. Requests still waiting in the outbox come first and are read
 * at once from the store. Below them comes the server's history, loaded asynchronously after the
 * profile is registered. Each reload bumps a generation counter and passes it to the load task,
 * which drops its result if the screen is gone or a newer reload has started. Server items become
 * cards in time-boxed batches so that a long list does not block the window, and a status box
 * shows a profile, availability or load message in place of the list.
 */
#include "requests/ui/history_screen.h"

#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "assets/material_icons.h"
#include "backend/service_backend.h"
#include "controls/orvek_theme.h"
#include "controls/row_batches.h"
#include "controls/status_box.h"
#include "identity/app_client_registration.h"
#include "platform/task_scope.h"
#include "requests/history_items.h"
#include "requests/outbox_store.h"
#include "requests/ui/request_history_card.h"

namespace orvek {
namespace {

// Spacing between waiting cards, and also the bottom margin under each server card and under the
// waiting block.
constexpr int kCardGap = 12;

const QString kIncompleteProfile =
    QStringLiteral("Заполните профиль, чтобы видеть историю заявок.");
const QString kHistoryUnavailable = QStringLiteral("История пока недоступна.");
const QString kLoadFailed = QStringLiteral("Не удалось загрузить историю.");

// Rows are added for at most this long per turn of the event loop.
constexpr std::chrono::milliseconds kCardBatchTime{4};

// The server answered, but not with success.
struct HistoryUnavailable {};
// The reply, or the items in it, could not be read as history; like any unexpected error, it ends
// in kLoadFailed.
struct HistoryUnreadable {};

// Only three makers are given here: any unsuccessful answer becomes HistoryUnavailable, whatever
// its status, and the other two cases become HistoryUnreadable.
ServiceFailures historyFailures() {
    return {
        [](const HttpResponse&) { return std::make_exception_ptr(HistoryUnavailable{}); },
        [] { return std::make_exception_ptr(HistoryUnreadable{}); },
        [] { return std::make_exception_ptr(HistoryUnreadable{}); },
    };
}

// Deleted later: a card may be in the middle of handling an event.
void removeCards(QLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
}

QToolButton* refreshButton() {
    const QString tip = QStringLiteral("Обновить историю");
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("historyRefresh"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(
        QIcon(MaterialIcons::pixmap(QStringLiteral("refresh"), 26, OrvekTheme::text, 2.0)));
    button->setIconSize(QSize(26, 26));
    button->setFixedSize(44, 44);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 22px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 20); }") +
        OrvekTheme::focusFrameRule(QStringLiteral("QToolButton")));
    return button;
}

}  // namespace

HistoryScreen::HistoryScreen(const ClientProfile& profile, Services services, QWidget* parent)
    : AppPage(QStringLiteral("История заявок"),
              QStringLiteral("Заявки клиента по номеру телефона."),
              QStringLiteral("assets/services/repair.jpg"), parent),
      services_(services),
      profile_(profile),
      refresh_(refreshButton()),
      progress_(new QProgressBar),
      status_(new StatusBox(QString(), false)),
      waiting_(new QWidget),
      waitingList_(new QVBoxLayout(waiting_)),
      cards_(new QWidget),
      cardList_(new QVBoxLayout(cards_)) {
    setAction(refresh_);
    connect(refresh_, &QToolButton::clicked, this, &HistoryScreen::reload);

    progress_->setObjectName(QStringLiteral("historyProgress"));
    // A range of 0 to 0 makes the bar a busy indicator with no value; it is shown only while a
    // load runs.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->hide();
    status_->setObjectName(QStringLiteral("historyStatus"));
    status_->hide();
    waiting_->setObjectName(QStringLiteral("historyWaiting"));
    waitingList_->setContentsMargins(0, 0, 0, 0);
    waitingList_->setSpacing(kCardGap);
    // Each change in the outbox redraws only the waiting cards and leaves the server list as it
    // is.
    connect(&services_.outbox, &OutboxStore::changed, this, &HistoryScreen::showWaiting);
    cards_->setObjectName(QStringLiteral("historyCards"));
    cardList_->setContentsMargins(0, 0, 0, 0);
    cardList_->setSpacing(0);

    bodyLayout()->addWidget(progress_);
    bodyLayout()->addWidget(waiting_);
    bodyLayout()->addWidget(status_);
    bodyLayout()->addWidget(cards_);
    // The first load starts from the constructor, so the screen fills without any outside call.
    reload();
}

void HistoryScreen::setProfile(const ClientProfile& profile) {
    profile_ = profile;
    reload();
}

void HistoryScreen::reload() {
    showWaiting();
    // The counter is bumped before the profile check, so a load still running for an earlier
    // profile is dropped even when this reload starts none.
    const quint64 generation = ++generation_;
    if (!profile_.isReady()) {
        progress_->hide();
        // An incomplete profile also clears any server cards and stops any batches, then shows its
        // message.
        showItems({});
        showError(kIncompleteProfile);
        return;
    }
    progress_->show();
    // The task is started in the shared task scope, not awaited. It gets copies of the profile and
    // the generation, so later changes to profile_ do not affect it.
    services_.tasks.start(load(profile_, generation));
}

QCoro::Task<void> HistoryScreen::load(ClientProfile profile, quint64 generation) {
    // The QPointer becomes null if the screen is deleted while the task waits, and it is checked
    // before members are touched after an await.
    QPointer<HistoryScreen> self(this);
    // The services outlive the scope this runs in, the screen may not.
    ServiceBackend& backend = services_.backend;
    AppClientRegistration& registration = services_.registration;
    std::optional<std::vector<nlohmann::json>> items;
    QString error;
    try {
        co_await registration.ensureAppClientRegistered(profile);
        // Checked between the two calls, so a stale or orphaned load never sends the history
        // request.
        if (!self || self->generation_ != generation) {
            co_return;
        }
        ServiceCall call;
        call.query.append(profile.phone);
        // Only the part of the reply that is shown is built.
        nlohmann::json reply =
            co_await backend.callJson(backend.endpoints().requestHistory, std::move(call),
                                      historyFailures(), historyItemsKeep());
        // historyItemsFromReply gives no value when the reply holds no readable list; that case is
        // thrown as HistoryUnreadable so that it ends as kLoadFailed.
        items = historyItemsFromReply(std::move(reply));
        if (!items) {
            throw HistoryUnreadable{};
        }
    } catch (const ClientRegistrationFailure& failure) {
        // A registration failure shows its own message as it is.
        error = failure.message();
    } catch (const HistoryUnavailable&) {
        error = kHistoryUnavailable;
    } catch (...) {
        error = kLoadFailed;
    }
    // The same check again: a result or error from a stale load must not replace a newer one.
    if (!self || self->generation_ != generation) {
        co_return;
    }
    progress_->hide();
    if (items) {
        // A successful empty list shows neither cards nor a status message.
        showItems(*items);
        status_->hide();
    } else {
        showError(error);
    }
}

void HistoryScreen::showError(const QString& message) {
    status_->present(message, false);
}

// Few and small: they are read and shown at once.
void HistoryScreen::showWaiting() {
    // Every waiting card is rebuilt from the store each time, and the call to waiting() may also
    // set damaged entries aside.
    removeCards(waitingList_);
    const std::vector<WaitingRequest> waiting = services_.outbox.waiting();
    for (const WaitingRequest& request : waiting) {
        auto* card = new RequestHistoryCard(waitingHistoryItem(request.entry));
        card->setObjectName(QStringLiteral("historyWaitingCard"));
        waitingList_->addWidget(card);
    }
    // The server's cards keep their own gap below each.
    waitingList_->setContentsMargins(0, 0, 0, waiting.empty() ? 0 : kCardGap);
    // When the outbox is empty, the block is hidden and its bottom margin is 0.
    waiting_->setVisible(!waiting.empty());
}

bool HistoryScreen::isBuilding() const {
    // True only while a batch run exists and has not finished; it is false when there is none.
    return cardBatches_ && !cardBatches_->isDone();
}

void HistoryScreen::showItems(const std::vector<nlohmann::json>& items) {
    // The old run is deleted before the old cards are removed, so it can add nothing further to
    // the list.
    delete cardBatches_.data();
    removeCards(cardList_);
    if (items.empty()) {
        return;
    }
    // A card per item, a batch per turn: a long list never holds the window.
    cardBatches_ = new RowBatches(kCardBatchTime, cards_);
    for (const nlohmann::json& item : items) {
        // Each item is captured by value. The card and its spacer are built only when the item's
        // batch runs, and the spacer's bottom margin supplies the kCardGap between cards, since
        // cardList_ has no spacing.
        cardBatches_->add(cardList_, [item] {
            auto* spaced = new QWidget;
            auto* column = new QVBoxLayout(spaced);
            column->setContentsMargins(0, 0, 0, kCardGap);
            column->addWidget(new RequestHistoryCard(item));
            return spaced;
        });
    }
    cardBatches_->start();
}

}  // namespace orvek
