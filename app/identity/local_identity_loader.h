#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "identity/identity_scripts.h"
#include "identity/local_client_identity.h"
#include "platform/environment.h"
#include "platform/preference_store.h"

namespace orvek {

// Loads the protected identity of this Windows user and session from its
// document, or creates it when there is none or the one there belongs to
// another computer or session:
//
//   A\ORVEK Service\Sessions\N\client-identity-v1.json   (A = LOCALAPPDATA)
//     .lock          locked without waiting while loading; never deleted
//     .tmp-PID-TIME  the new document, flushed, then swapped in by a script
//
// Only a document that was read and is not usable here (not a JSON object,
// another computer or session, a value missing) is replaced. One that cannot
// be read at the moment, or whose token cannot be unprotected (another
// user's, or damaged), stays as it is: the load fails instead. Every failure
// is a LocalIdentityFailure.
class LocalIdentityLoader {
public:
    // Larger documents are not ones this client wrote.
    static constexpr qint64 kMaxDocumentBytes = 64 * 1024;

    // Everything given must outlive the object and every call.
    LocalIdentityLoader(const Environment& environment, PreferenceStore& preferences,
                        IdentityScripts& scripts);

    // The identity document's path for the session; empty when LOCALAPPDATA
    // is missing or blank.
    static QString localIdentityFile(const Environment& environment, int windowsSessionId);

    // Loads or creates the identity for the session (session 0 and the -1
    // of a failed query are refused) and removes the legacy preference keys.
    QCoro::Task<LocalClientIdentity> loadOrCreateLocalClientIdentity(int windowsSessionId);

private:
    QCoro::Task<LocalClientIdentity> loadOrCreate(int windowsSessionId);
    // The identity in an existing document; none when the document is not
    // usable here and may be replaced. Throws when it cannot be read or its
    // token cannot be unprotected.
    QCoro::Task<std::optional<LocalClientIdentity>> readExisting(QString file, QString computerName,
                                                                 int windowsSessionId);
    QCoro::Task<LocalClientIdentity> readCommittedIdentity(QString file, QString computerName,
                                                           int windowsSessionId);
    QCoro::Task<LocalClientIdentity> create(QString file, QString hostName, int windowsSessionId);

    const Environment& environment_;
    PreferenceStore& preferences_;
    IdentityScripts& scripts_;
};

}  // namespace orvek
