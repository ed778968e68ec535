#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <vector>

#include "controls/app_page.h"
#include "profile/client_profile.h"

class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class AppClientRegistration;
class OutboxStore;
class RowBatches;
class ServiceBackend;
class StatusBox;
class TaskScope;

// The requests the server knows for the profile's phone number, loaded when
// the page opens, when the profile changes and on the refresh button. Nothing
// is kept beyond the page. Above them, the requests that wait in the outbox,
// whatever the server answers. However long the reply, only the newest requests
// are read and shown (kMaxHistoryItems), their cards added a batch per turn.
class HistoryScreen : public AppPage {
    Q_OBJECT

public:
    // All of it outlives every load the screen starts.
    struct Services {
        ServiceBackend& backend;
        AppClientRegistration& registration;
        TaskScope& tasks;
        OutboxStore& outbox;
    };

    HistoryScreen(const ClientProfile& profile, Services services, QWidget* parent = nullptr);

    // Cards of the last list are still being added, a batch per turn.
    bool isBuilding() const;

public slots:
    // The shell has taken a profile into use: the list is loaded for it.
    void setProfile(const orvek::ClientProfile& profile);
    void reload();

private:
    QCoro::Task<void> load(ClientProfile profile, quint64 generation);
    void showError(const QString& message);
    void showItems(const std::vector<nlohmann::json>& items);
    void showWaiting();

    Services services_;
    ClientProfile profile_;
    // Only the load started last may change the page; older ones are dropped.
    quint64 generation_ = 0;
    QToolButton* refresh_;
    QProgressBar* progress_;
    StatusBox* status_;
    QWidget* waiting_;
    QVBoxLayout* waitingList_;
    QWidget* cards_;
    QVBoxLayout* cardList_;
    QPointer<RowBatches> cardBatches_;
};

}  // namespace orvek
