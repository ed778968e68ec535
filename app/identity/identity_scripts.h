#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "platform/powershell_runner.h"

namespace orvek {

// The three PowerShell steps of the protected identity, run through the
// runner so that neither the token nor a path ever stands on a command line.
class IdentityScripts {
public:
    // The runner must outlive the object and every call.
    explicit IdentityScripts(PowerShellRunner& runner);

    // Base64 of the token's UTF-8 bytes protected by DPAPI for the current
    // Windows user; none on any failure.
    QCoro::Task<std::optional<QString>> protectClientToken(QString clientToken);

    // The token back from the base64 form; none on any failure, including a
    // token protected for another user.
    QCoro::Task<std::optional<QString>> unprotectClientToken(QString protectedToken);

    // Moves the staging file into place in one file-system step, replacing
    // the destination when it exists. True only when the script answers "ok".
    QCoro::Task<bool> replaceIdentityAtomically(QString staging, QString destination);

    // The scripts' exact texts.
    static const QString& protectScript();
    static const QString& unprotectScript();
    static const QString& replaceScript();

private:
    PowerShellRunner& runner_;
};

}  // namespace orvek
