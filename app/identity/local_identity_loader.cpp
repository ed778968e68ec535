/*
 * Finds the identity document for this user and session under LOCALAPPDATA. Under a lock that is
 * tried without waiting, it either reads the document back, unprotecting its token through the
 * scripts, or builds a new identity from the legacy preference id or a fresh one.
 * loadOrCreateLocalClientIdentity is the only entry point; it logs every underlying error and
 * rethrows it as LocalIdentityFailure. A new document goes through a flushed staging file, is
 * swapped in by a script and is read back to check it. The legacy preference keys are removed only
 * after an identity has been read or committed.
 */
#include "identity/local_identity_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <stdexcept>

#include "identity/identity_document.h"
#include "identity/identity_values.h"
#include "identity/legacy_identity.h"
#include "identity/local_identity_failure.h"
#include "platform/exclusive_file_lock.h"
#include "platform/small_file.h"
#include "platform/windows_path.h"

Q_LOGGING_CATEGORY(lcIdentity, "orvek.identity")

namespace orvek {

LocalIdentityLoader::LocalIdentityLoader(const Environment& environment,
                                         PreferenceStore& preferences, IdentityScripts& scripts)
    : environment_(environment), preferences_(preferences), scripts_(scripts) {
}

QString LocalIdentityLoader::localIdentityFile(const Environment& environment,
                                               int windowsSessionId) {
    // Trimmed, so a LOCALAPPDATA of only spaces counts as missing and yields the empty path that
    // loadOrCreate refuses.
    const QString localAppData = environment.trimmedVariable(QStringLiteral("LOCALAPPDATA"));
    if (localAppData.isEmpty()) {
        return {};
    }
    QString path = joinWindowsPath(localAppData, QStringLiteral("ORVEK Service"));
    path = joinWindowsPath(path, QStringLiteral("Sessions"));
    // The session number becomes a folder, so two sessions of one user never share a document; for
    // session 2 the path ends in Sessions\2\client-identity-v1.json.
    path = joinWindowsPath(path, QString::number(windowsSessionId));
    return joinWindowsPath(path, QStringLiteral("client-identity-v1.json"));
}

QCoro::Task<LocalClientIdentity> LocalIdentityLoader::loadOrCreateLocalClientIdentity(
    int windowsSessionId) {
    try {
        co_return co_await loadOrCreate(windowsSessionId);
    } catch (const LocalIdentityFailure&) {
        // Already the customer's failure, so it passes through untouched instead of being logged
        // and replaced by the generic catch below.
        throw;
    } catch (const std::exception& failure) {
        // The cause goes only to the log; the thrown failure carries just the fixed customer text.
        qCWarning(lcIdentity) << "local identity unavailable:" << failure.what();
        throw LocalIdentityFailure();
    }
}

QCoro::Task<LocalClientIdentity> LocalIdentityLoader::loadOrCreate(int windowsSessionId) {
    // A value below 1 covers both session 0 and a failed query's -1, so no folder is ever named
    // after either.
    if (windowsSessionId < 1) {
        throw std::runtime_error("No usable Windows session number.");
    }
    const QString file = localIdentityFile(environment_, windowsSessionId);
    if (file.isEmpty()) {
        throw std::runtime_error("LOCALAPPDATA is not set.");
    }
    const QString hostName = environment_.hostName();
    // The raw host name goes to the legacy lookup and to create(); a stored document is matched
    // against the trimmed one.
    const QString computerName = hostName.trimmed();
    // The folder must exist before the lock file beside the document can be created.
    if (!QDir().mkpath(QFileInfo(toNativePath(file)).absolutePath())) {
        throw std::runtime_error("Cannot create the identity folder.");
    }
    // Held until this function ends, whatever the outcome.
    const std::unique_ptr<ExclusiveFileLock> lock =
        ExclusiveFileLock::tryAcquire(file + QStringLiteral(".lock"));
    // If another process holds the lock, this load fails at once instead of waiting.
    if (!lock) {
        throw std::runtime_error("The identity lock is not available.");
    }
    // A missing document goes straight to creation; an existing one that readExisting judges
    // unusable also falls through to creation.
    if (QFileInfo::exists(toNativePath(file))) {
        const std::optional<LocalClientIdentity> existing =
            co_await readExisting(file, computerName, windowsSessionId);
        if (existing) {
            // Legacy keys are cleared only once a working identity exists, so any earlier failure
            // keeps them for the next attempt.
            co_await removeLegacyIdentityPreferences(preferences_, hostName);
            co_return *existing;
        }
    }
    co_return co_await create(file, hostName, windowsSessionId);
}

QCoro::Task<std::optional<LocalClientIdentity>> LocalIdentityLoader::readExisting(
    QString file, QString computerName, int windowsSessionId) {
    try {
        // Only a format error leads to replacement; a read or unprotect failure propagates, so the
        // document is kept and the load fails.
        co_return co_await readCommittedIdentity(file, computerName, windowsSessionId);
    } catch (const IdentityDocumentFormatError& failure) {
        qCInfo(lcIdentity) << "replacing the identity document:" << failure.what();
    }
    co_return std::nullopt;
}

QCoro::Task<LocalClientIdentity> LocalIdentityLoader::readCommittedIdentity(QString file,
                                                                            QString computerName,
                                                                            int windowsSessionId) {
    // At most kMaxDocumentBytes are accepted; a larger file is handled like a foreign document and
    // replaced.
    SmallFileRead read = readSmallFileWithOutcome(file, kMaxDocumentBytes);
    switch (read.outcome) {
        case SmallFileRead::Outcome::read:
            break;
        case SmallFileRead::Outcome::tooLarge:
            throw IdentityDocumentFormatError("Oversized local identity document.");
        case SmallFileRead::Outcome::missing:
        case SmallFileRead::Outcome::unreadable:
            // Access denied, held by antivirus or backup software for a
            // moment, or gone since it was seen: a good document must stay.
            throw std::runtime_error("The local identity document cannot be read.");
    }
    const IdentityDocument document =
        IdentityDocument::parseFor(read.bytes, computerName, windowsSessionId);
    const std::optional<QString> token =
        co_await scripts_.unprotectClientToken(document.clientTokenDpapi);
    // An unprotectable token, or one shorter than kMinimumTokenLength, throws
    // LocalIdentityFailure, which readExisting does not catch, so that document is kept.
    if (!token || token->size() < kMinimumTokenLength) {
        throw LocalIdentityFailure();
    }
    co_return LocalClientIdentity{document.deviceId, *token};
}

QCoro::Task<LocalClientIdentity> LocalIdentityLoader::create(QString file, QString hostName,
                                                             int windowsSessionId) {
    const std::optional<QString> legacy = legacyIdentity(preferences_, hostName);
    // With a legacy id X in session 3 the device id becomes X-rds-3; without one a new device id
    // is made from the current time in microseconds.
    const LocalClientIdentity made{
        legacy ? *legacy + QStringLiteral("-rds-") + QString::number(windowsSessionId)
               : newDeviceId(microsecondsSinceEpoch()),
        newClientToken(),
    };
    const std::optional<QString> protectedToken =
        co_await scripts_.protectClientToken(made.clientToken);
    if (!protectedToken) {
        throw std::runtime_error("The client token could not be protected.");
    }
    const IdentityDocument document{hostName.trimmed(), windowsSessionId, made.deviceId,
                                    *protectedToken};
    // The process id and the microsecond time in the name keep separate attempts from writing the
    // same staging file.
    const QString staging = file + QStringLiteral(".tmp-") +
                            QString::number(QCoreApplication::applicationPid()) + u'-' +
                            QString::number(microsecondsSinceEpoch());
    try {
        if (!writeNewFileFlushed(staging, document.toJson())) {
            throw std::runtime_error("The identity staging file could not be written.");
        }
        // The existing document is touched only here, after the new one has been written and
        // flushed in full.
        const bool replaced = co_await scripts_.replaceIdentityAtomically(staging, file);
        if (!replaced) {
            throw std::runtime_error("The identity document could not be replaced.");
        }
        const LocalClientIdentity committed =
            co_await readCommittedIdentity(file, hostName.trimmed(), windowsSessionId);
        if (committed != made) {
            throw std::runtime_error("The identity document read back differs.");
        }
        co_await removeLegacyIdentityPreferences(preferences_, hostName);
        co_return committed;
    } catch (...) {
        // On every failure, before or after the swap, the staging file is removed before the error
        // propagates.
        QFile::remove(toNativePath(staging));
        throw;
    }
}

}  // namespace orvek
