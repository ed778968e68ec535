#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "profile/client_profile.h"
#include "requests/outbox_entry.h"
#include "requests/service_request_submission.h"

namespace orvek {

class Environment;

// Why a request could not be queued; nothing of it was kept.
struct OutboxRefused {
    enum class Reason {
        // Its files and those already waiting are over the size limit.
        tooLarge,
        // The disk has no room for them.
        noSpace,
        // A file could not be read or written, or there is no outbox folder.
        failed,
    };
    Reason reason;
};

// What the outbox keeps at most.
struct OutboxLimits {
    // All waiting files together, the new request's included.
    qint64 maxFileBytes = qint64(256) << 20;
    // Room left on the disk after a request has been copied.
    qint64 diskReserve = qint64(64) << 20;
    // Copied per turn of the event loop, so the window never waits long.
    qint64 copyPiece = qint64(1) << 20;
};

// One request waiting in the outbox.
struct WaitingRequest {
    // Its folder, Windows form.
    QString folder;
    OutboxEntry entry;

    // The paths of its files, in order.
    QString filePath(std::size_t index) const;
};

// The requests that wait for the server, one folder each under
// "%LOCALAPPDATA%\ORVEK Service\outbox". A folder is built in a staging
// folder, flushed to the disk and renamed into place, so that an entry is
// either whole or not there at all, whatever happens to the process; a
// folder name starts with the time it was queued, so names sort oldest
// first. An entry that cannot be read is moved into "damaged" and never
// blocks the others; a request the server refused goes into "refused".
class OutboxStore final : public QObject {
    Q_OBJECT

public:
    using Limits = OutboxLimits;

    // The environment must outlive the store.
    explicit OutboxStore(const Environment& environment, Limits limits = {},
                         QObject* parent = nullptr);

    // The outbox folder; none without LOCALAPPDATA.
    std::optional<QString> folder() const;

    // Keeps a request with copies of its files, read a piece per turn of the
    // event loop. Throws OutboxRefused, Cancelled once the store is closed.
    QCoro::Task<void> add(ClientProfile profile, ServiceRequestTexts texts,
                          std::vector<ServiceRequestFile> files);
    // The waiting requests, oldest first; damaged entries are set aside on
    // the way.
    std::vector<WaitingRequest> waiting();
    // The request has reached the server.
    void remove(const WaitingRequest& request);
    // The server refused the request: it is kept, out of the way.
    void setAside(const WaitingRequest& request);
    // Copies under way stop; nothing further is added.
    void close();

signals:
    // A request was added or has gone.
    void changed();

private:
    QCoro::Task<void> copyFile(QString from, QString to, qint64 size);
    // Moves an entry's folder into the named side folder.
    void moveAside(const QString& entryFolder, const QString& side);
    void sweepStaging(const QString& outbox);

    const Environment& environment_;
    Limits limits_;
    int adding_ = 0;
    // The time stamp of the last name given, in milliseconds.
    qint64 lastStamp_ = 0;
    bool closed_ = false;
};

}  // namespace orvek
