/*
 * Keeps service requests on disk until they are sent, each as a folder under LOCALAPPDATA's "ORVEK
 * Service\outbox". A folder is named by a 15-digit millisecond stamp and the key, and holds the
 * copied files "1", "2", ... and request.json. add() builds it in .staging, copying piece by piece
 * across event-loop turns and writing request.json last, then renames it into place. waiting()
 * lists entries in name order and moves unreadable or altered ones to "damaged". adding_ stops
 * waiting() from sweeping .staging during a copy.
 */
#include "requests/outbox_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

#include "platform/cancelled.h"
#include "platform/environment.h"
#include "platform/next_turn.h"
#include "platform/secure_random.h"
#include "platform/small_file.h"
#include "platform/windows_path.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcOutbox, "orvek.outbox")

namespace orvek {
namespace {

const QString kEntryFile = QStringLiteral("request.json");
const QString kStaging = QStringLiteral(".staging");
const QString kDamaged = QStringLiteral("damaged");
const QString kRefused = QStringLiteral("refused");
// What request.json may hold: the typed texts are far shorter.
constexpr qint64 kLargestEntryFile = qint64(1) << 20;

// Milliseconds since 1970, zero-padded so that names sort by time, then the key.
bool isEntryName(const QString& name) {
    // Fifteen digits leave room beyond today's 13-digit millisecond counts.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{15}-[0-9a-f]{32}$"));
    return pattern.match(name).hasMatch();
}

// QFile::flush only hands the bytes to the system; FlushFileBuffers or fsync then waits until they
// are on the disk.
bool flushToDisk(QFile& file) {
    if (!file.flush()) {
        return false;
    }
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QString fileName(std::size_t index) {
    // Position 0 is file "1".
    return QString::number(index + 1);
}

}  // namespace

QString WaitingRequest::filePath(std::size_t index) const {
    return joinWindowsPath(folder, fileName(index));
}

OutboxStore::OutboxStore(const Environment& environment, Limits limits, QObject* parent)
    : QObject(parent), environment_(environment), limits_(limits) {
}

std::optional<QString> OutboxStore::folder() const {
    const QString localAppData = environment_.trimmedVariable(QStringLiteral("LOCALAPPDATA"));
    // Without LOCALAPPDATA there is no outbox: add() fails, and waiting() finds nothing.
    if (localAppData.isEmpty()) {
        return std::nullopt;
    }
    return joinWindowsPath(joinWindowsPath(localAppData, QStringLiteral("ORVEK Service")),
                           QStringLiteral("outbox"));
}

QCoro::Task<void> OutboxStore::add(ClientProfile profile, ServiceRequestTexts texts,
                                   std::vector<ServiceRequestFile> files) {
    if (closed_) {
        // After close() no new entry is started.
        throw Cancelled();
    }
    const std::optional<QString> outbox = folder();
    if (!outbox) {
        throw OutboxRefused{OutboxRefused::Reason::failed};
    }
    OutboxEntry entry;
    // 16 random bytes become the 32 hex digits that isKey and the folder name expect.
    entry.idempotencyKey = secureRandomBytes(16).toHex();
    entry.queuedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    entry.profile = std::move(profile);
    entry.texts = std::move(texts);
    for (const ServiceRequestFile& file : files) {
        const QFileInfo info(toNativePath(file.path));
        if (!info.isFile()) {
            // A picked file that is gone or is not a plain file refuses the whole request.
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
        entry.files.push_back({file.name, info.size()});
    }
    const QByteArray json = outboxEntryJson(entry);
    // The limit covers the new files together with those of every waiting entry.
    qint64 kept = entry.fileBytes();
    // After every entry there is, whatever the clock says: the names keep
    // the order in which requests were queued.
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    for (const WaitingRequest& request : waiting()) {
        kept += request.entry.fileBytes();
        // If the clock reads 1000 but an entry named 000000000001500-… waits, the new stamp is
        // 1501.
        stamp = std::max(
            stamp, QFileInfo(toNativePath(request.folder)).fileName().left(15).toLongLong() + 1);
    }
    // Also after an entry still in staging, which waiting() cannot see yet.
    stamp = std::max(stamp, lastStamp_ + 1);
    lastStamp_ = stamp;
    if (kept > limits_.maxFileBytes || json.size() > kLargestEntryFile) {
        throw OutboxRefused{OutboxRefused::Reason::tooLarge};
    }
    // Making .staging also makes the outbox, so the disk check below has a folder to ask about.
    if (!QDir().mkpath(toNativePath(joinWindowsPath(*outbox, kStaging)))) {
        throw OutboxRefused{OutboxRefused::Reason::failed};
    }
    const QStorageInfo disk(toNativePath(*outbox));
    // When the disk cannot be asked about, the space check is skipped.
    if (disk.isValid() &&
        disk.bytesAvailable() < entry.fileBytes() + json.size() + limits_.diskReserve) {
        throw OutboxRefused{OutboxRefused::Reason::noSpace};
    }

    // A stamp of 1501 becomes "000000000001501", then "-" and the key.
    const QString name = QString::number(stamp).rightJustified(15, u'0') + u'-' +
                         QString::fromLatin1(entry.idempotencyKey);
    const QString staging = joinWindowsPath(joinWindowsPath(*outbox, kStaging), name);
    // Counts adds that are under way, so that waiting() leaves their staging folders in place.
    ++adding_;
    bool placed = false;
    try {
        if (!QDir().mkpath(toNativePath(staging))) {
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
        for (std::size_t index = 0; index < files.size(); ++index) {
            const QString copy = joinWindowsPath(staging, fileName(index));
            co_await copyFile(files[index].path, copy, entry.files[index].size);
        }
        // The entry file last: a folder without it was never queued.
        if (!writeNewFileFlushed(joinWindowsPath(staging, kEntryFile), json)) {
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
        // Moving the finished folder in a single rename means a listing sees either the whole
        // entry or none of it.
        placed = QDir().rename(toNativePath(staging), toNativePath(joinWindowsPath(*outbox, name)));
        if (!placed) {
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
    } catch (const OutboxRefused& refused) {
        --adding_;
        QDir(toNativePath(staging)).removeRecursively();
        const QStorageInfo now(toNativePath(*outbox));
        // A failure that leaves the disk below the reserve is reported as no space.
        if (refused.reason == OutboxRefused::Reason::failed && now.isValid() &&
            now.bytesAvailable() < limits_.diskReserve) {
            throw OutboxRefused{OutboxRefused::Reason::noSpace};
        }
        throw;
    } catch (...) {
        // Cancelled and any other failure also take the staging folder away before going on.
        --adding_;
        QDir(toNativePath(staging)).removeRecursively();
        throw;
    }
    --adding_;
    // Emitted only for an entry that is in place.
    emit changed();
}

QCoro::Task<void> OutboxStore::copyFile(QString from, QString to, qint64 size) {
    QFile source(toNativePath(from));
    QFile target(toNativePath(to));
    // NewOnly refuses a target that already exists.
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw OutboxRefused{OutboxRefused::Reason::failed};
    }
    qint64 copied = 0;
    while (true) {
        const QByteArray piece = source.read(limits_.copyPiece);
        if (piece.isEmpty()) {
            break;
        }
        // Each piece reaches the disk in its own turn: one flush of the whole
        // file at the end could hold the window for seconds.
        if (target.write(piece) != piece.size() || !flushToDisk(target)) {
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
        copied += piece.size();
        // A file that grows while it is copied is no longer the one picked.
        if (copied > size) {
            throw OutboxRefused{OutboxRefused::Reason::failed};
        }
        // Yields to the event loop between pieces; close() is noticed at the next turn.
        co_await NextTurn{};
        if (closed_) {
            throw Cancelled();
        }
    }
    // Fewer bytes than measured means the file shrank; a read error ends the loop the same way an
    // empty read does.
    if (copied != size || source.error() != QFileDevice::NoError || !flushToDisk(target)) {
        throw OutboxRefused{OutboxRefused::Reason::failed};
    }
}

std::vector<WaitingRequest> OutboxStore::waiting() {
    std::vector<WaitingRequest> found;
    const std::optional<QString> outbox = folder();
    if (!outbox) {
        return found;
    }
    // Only while no add is copying; otherwise its half-built folder would be deleted.
    if (adding_ == 0) {
        sweepStaging(*outbox);
    }
    const QStringList names =
        QDir(toNativePath(*outbox)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // Skips .staging, damaged, refused and anything else not named like an entry.
        if (!isEntryName(name)) {
            continue;
        }
        const QString entryFolder = joinWindowsPath(*outbox, name);
        std::optional<OutboxEntry> entry;
        if (const auto bytes =
                readSmallFile(joinWindowsPath(entryFolder, kEntryFile), kLargestEntryFile)) {
            entry = outboxEntryFromJson(*bytes);
        }
        // The key is the one the folder was named with, and every file
        // stands as it was copied.
        WaitingRequest request{entryFolder, entry.value_or(OutboxEntry{})};
        // No entry, a key that differs from the folder name, or any file missing or resized marks
        // it damaged.
        bool whole = entry && name.endsWith(QString::fromLatin1(entry->idempotencyKey));
        for (std::size_t index = 0; whole && index < request.entry.files.size(); ++index) {
            const QFileInfo info(toNativePath(request.filePath(index)));
            whole = info.isFile() && info.size() == request.entry.files[index].size;
        }
        if (!whole) {
            qCWarning(lcOutbox) << "damaged outbox entry set aside:" << name;
            moveAside(entryFolder, kDamaged);
            continue;
        }
        found.push_back(std::move(request));
    }
    return found;
}

void OutboxStore::remove(const WaitingRequest& request) {
    const std::optional<QString> outbox = folder();
    if (!outbox) {
        return;
    }
    // Out of the outbox at once; what is left of a removal that did not end
    // goes with the next sweep.
    const QString gone = joinWindowsPath(joinWindowsPath(*outbox, kStaging),
                                         QFileInfo(toNativePath(request.folder)).fileName());
    QDir().mkpath(toNativePath(joinWindowsPath(*outbox, kStaging)));
    if (QDir().rename(toNativePath(request.folder), toNativePath(gone))) {
        QDir(toNativePath(gone)).removeRecursively();
    } else {
        // If it cannot be moved, it is deleted where it stands.
        QDir(toNativePath(request.folder)).removeRecursively();
    }
    emit changed();
}

void OutboxStore::setAside(const WaitingRequest& request) {
    // A request the server refused with a 4xx is kept under "refused" and no longer waits.
    moveAside(request.folder, kRefused);
    emit changed();
}

void OutboxStore::close() {
    closed_ = true;
}

void OutboxStore::moveAside(const QString& entryFolder, const QString& side) {
    const std::optional<QString> outbox = folder();
    if (!outbox) {
        return;
    }
    const QString sideFolder = joinWindowsPath(*outbox, side);
    // Made when missing; two entries cannot share a name, because names carry their keys.
    QDir().mkpath(toNativePath(sideFolder));
    const QString name = QFileInfo(toNativePath(entryFolder)).fileName();
    if (!QDir().rename(toNativePath(entryFolder),
                       toNativePath(joinWindowsPath(sideFolder, name)))) {
        // Left where it is; the next look sets it aside again.
        qCWarning(lcOutbox) << "outbox entry could not be moved aside:" << name;
    }
}

// Folders of a copy or a removal that the process did not live to end.
void OutboxStore::sweepStaging(const QString& outbox) {
    // The whole staging folder goes, with copies and removals left unfinished.
    QDir(toNativePath(joinWindowsPath(outbox, kStaging))).removeRecursively();
}

}  // namespace orvek
