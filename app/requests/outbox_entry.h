#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "profile/client_profile.h"
#include "requests/service_request_submission.h"

namespace orvek {

// A service request kept in the outbox until the server can be reached: what
// it said when it was queued. Its files are copies in the entry's folder,
// named by their position ("1", "2", ...), never by anything read back.
struct OutboxEntry {
    struct File {
        // The name the server is told.
        QString name;
        qint64 size = 0;
    };

    // Sent as "Idempotency-Key": the server takes a repeated request once.
    QByteArray idempotencyKey;
    // Local time, "yyyy-MM-dd HH:mm".
    QString queuedAt;
    ClientProfile profile;
    ServiceRequestTexts texts;
    std::vector<File> files;

    qint64 fileBytes() const;
};

// The entry's file "request.json".
QByteArray outboxEntryJson(const OutboxEntry& entry);
// The entry that outboxEntryJson() wrote; none for anything else: not a JSON
// object of this layout, a missing or mistyped member, a key that is not 32
// lower-case hex digits, a file name that is empty, a size that is not a whole
// number from 0 to 2^48.
std::optional<OutboxEntry> outboxEntryFromJson(const QByteArray& bytes);

}  // namespace orvek
