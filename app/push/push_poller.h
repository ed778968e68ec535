#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "profile/client_profile.h"
#include "push/app_push_message.h"

namespace orvek {

class AppClientRegistration;
class LocalIdentity;
class PreferenceStore;
class ServiceBackend;
class TaskScope;

// Where the push messages stand for this Windows user: the id of the last
// message queued. Registration creates it; while it is missing nothing is
// fetched.
inline constexpr char kLastPushMessageIdKey[] = "last_push_message_id_windows";

// Fetches the company's push messages: one poll at once, then one every
// interval, until stopped. A poll registers a non-empty profile first, asks
// for the messages after the stored last id, hands each to the shell to show
// and stores its id as soon as it is queued. A poll ends silently on any
// failure; the next tick tries again. A tick while a poll is still running
// does nothing, so that two polls with the same last id never show the same
// messages twice.
class PushPoller final : public QObject {
    Q_OBJECT

public:
    // All of it outlives every poll.
    struct Services {
        PreferenceStore& preferences;
        LocalIdentity& identity;
        AppClientRegistration& registration;
        ServiceBackend& backend;
        TaskScope& tasks;
    };
    using ProfileSource = std::function<ClientProfile()>;
    // Shows one message: true once it is queued, false when there is no
    // window to show it in; throws when the window could not be raised.
    using ShowMessage = std::function<QCoro::Task<bool>(AppPushMessage message)>;

    PushPoller(Services services, std::chrono::milliseconds interval, ProfileSource profile,
               ShowMessage show, QObject* parent = nullptr);

    // Polls at once and then every interval, starting afresh when already on.
    void start();
    // No further ticks; a poll under way ends as it would have.
    void stop();
    bool isActive() const { return timer_.isActive(); }
    bool isPolling() const { return polling_; }

signals:
    // A tick found a poll still under way and did nothing.
    void tickSkipped();
    // A poll has ended, whatever its outcome.
    void pollEnded();

private:
    void pollInBackground();
    // Never throws.
    QCoro::Task<void> poll();
    QCoro::Task<void> pollPushMessages();
    // Throws when the messages could not be fetched; a refusal has none.
    static QCoro::Task<std::vector<AppPushMessage>> loadPushMessages(Services services);

    Services services_;
    ProfileSource profile_;
    ShowMessage show_;
    QTimer timer_;
    bool polling_ = false;
};

}  // namespace orvek
