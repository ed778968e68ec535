/*
 * Guards update balloons so that each build is announced at most once per run.
 * notifyTrustedRelease hands the shared announced and in-flight sets to the static coroutine
 * notify. notify reserves the build, awaits the send action and records the build only when the
 * host accepted. updateNotificationSender builds that send action for a release: it calls
 * "showUpdateNotification" on the window channel and turns the reply into a dispatch.
 */
#include "update/update_notifications.h"

#include "platform/window_channel.h"

namespace orvek {

UpdateNotificationTracker::UpdateNotificationTracker() : builds_(std::make_shared<Builds>()) {
}

bool UpdateNotificationTracker::announced(qint64 build) const {
    return builds_->announced.contains(build);
}

QCoro::Task<std::optional<UpdateNotificationDispatch>>
UpdateNotificationTracker::notifyTrustedRelease(qint64 build, SendAction send) {
    // notify is static and takes the shared_ptr by value, so the coroutine frame keeps the sets
    // alive even if the tracker is destroyed while the send is suspended.
    return notify(builds_, build, std::move(send));
}

QCoro::Task<std::optional<UpdateNotificationDispatch>> UpdateNotificationTracker::notify(
    std::shared_ptr<Builds> builds, qint64 build, SendAction send) {
    if (build <= 0 || builds->announced.contains(build)) {
        co_return std::nullopt;
    }
    // A second call for a build that is already being sent returns none at once instead of
    // overlapping.
    if (!builds->inFlight.insert(build).second) {
        co_return std::nullopt;
    }
    // This stays the result when send throws, so a refused call or a lost channel reads as
    // "native_dispatch_failed".
    UpdateNotificationDispatch dispatch{false, QStringLiteral("native_dispatch_failed")};
    try {
        dispatch = co_await send();
    } catch (...) {
        // Refused by the host, or the channel went: try again next time.
    }
    if (dispatch.accepted) {
        builds->announced.insert(build);
    }
    // Cleared whether or not the host accepted, so a failed build can be tried again at the next
    // check.
    builds->inFlight.erase(build);
    co_return dispatch;
}

namespace {

class NotificationRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QCoro::Task<UpdateNotificationDispatch> sendUpdateNotification(WindowChannel& channel,
                                                               RequiredWindowsUpdate update) {
    const QString build = QString::number(update.build);
    // The id ties the balloon to the build, e.g. "windows_client:42", and the body names
    // update.version.
    engine::EncodableMap texts{
        {engine::EncodableValue("id"),
         engine::EncodableValue((QStringLiteral("windows_client:") + build).toStdString())},
        {engine::EncodableValue("title"),
         engine::EncodableValue(std::string("ORVEK Service: обязательное обновление"))},
        {engine::EncodableValue("body"),
         engine::EncodableValue((QStringLiteral("Доступна версия ") + update.version +
                                 QStringLiteral(". Откройте ORVEK Service, чтобы обновить "
                                                "программу. RustDesk и настройки сохранятся."))
                                    .toStdString())},
    };
    const engine::MethodReply reply = co_await channel.invoke(
        QStringLiteral("showUpdateNotification"), engine::EncodableValue(std::move(texts)));
    if (reply.kind != engine::MethodReply::Kind::success) {
        // Caught by notify, which reports it as "native_dispatch_failed".
        throw NotificationRefused("showUpdateNotification refused");
    }
    co_return UpdateNotificationDispatch::fromNative(reply.value);
}

}  // namespace

UpdateNotificationTracker::SendAction updateNotificationSender(WindowChannel& channel,
                                                               RequiredWindowsUpdate update) {
    // channel is captured by reference and update by value, and each call starts a fresh send.
    return [&channel, update] { return sendUpdateNotification(channel, update); };
}

}  // namespace orvek
