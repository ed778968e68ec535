#pragma once

#include <qcoro/qcorotask.h>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "update/required_windows_update.h"
#include "update/update_notification_dispatch.h"

namespace orvek {

class WindowChannel;

// Announces each verified release build at most once while the program
// runs: only a balloon the host confirms as queued counts, so one that
// failed is tried again at the next check, and two announcements of the
// same build never overlap.
class UpdateNotificationTracker {
public:
    using SendAction = std::function<QCoro::Task<UpdateNotificationDispatch>()>;

    UpdateNotificationTracker();

    // None when the build is not positive, already announced, or being
    // announced; otherwise what became of the send. A send that fails is
    // "native_dispatch_failed". The tracker may go while a send runs.
    QCoro::Task<std::optional<UpdateNotificationDispatch>> notifyTrustedRelease(qint64 build,
                                                                                SendAction send);

    bool announced(qint64 build) const;

private:
    struct Builds {
        std::set<qint64> announced;
        std::set<qint64> inFlight;
    };
    static QCoro::Task<std::optional<UpdateNotificationDispatch>> notify(
        std::shared_ptr<Builds> builds, qint64 build, SendAction send);

    std::shared_ptr<Builds> builds_;
};

// The host's balloon about this release through "showUpdateNotification"
// on the window channel, which must outlive every send.
UpdateNotificationTracker::SendAction updateNotificationSender(WindowChannel& channel,
                                                               RequiredWindowsUpdate update);

}  // namespace orvek
