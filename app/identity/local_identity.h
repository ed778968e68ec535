#pragma once

#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

#include "backend/client_credentials.h"
#include "identity/local_client_identity.h"
#include "identity/windows_session.h"
#include "platform/environment.h"
#include "platform/http_client.h"
#include "platform/powershell_runner.h"
#include "platform/preference_store.h"
#include "platform/process_launcher.h"
#include "platform/task_scope.h"

namespace orvek {

// Time limits of the identity, with the product's values.
struct LocalIdentityLimits {
    WindowsSessionQueryLimits sessionQuery;
    PowerShellLimits powerShell;
};

// The protected identity of this process, for everything that talks to the
// server. The application makes one; it holds the two caches of the process:
// the identity load and the Windows session number. Each is started by its
// first use and shared, pending or finished, by every caller after it, a
// failed one included, until retrySecureIdentity() empties both. So the
// identity is created at most once per process between retries.
class LocalIdentity final : public ClientCredentials {
public:
    struct Services {
        ProcessLauncher& launcher;
        const Environment& environment;
        PreferenceStore& preferences;
        // The loads and queries run here, shared by every caller.
        TaskScope& tasks;
    };

    // The services must outlive every load and query started, even past
    // this object: the task scope's close() sees them end.
    explicit LocalIdentity(Services services, LocalIdentityLimits limits = {});
    ~LocalIdentity() override;
    LocalIdentity(const LocalIdentity&) = delete;
    LocalIdentity& operator=(const LocalIdentity&) = delete;

    // Throws LocalIdentityFailure.
    QCoro::Task<LocalClientIdentity> localClientIdentity();
    QCoro::Task<QString> deviceId();
    QCoro::Task<QString> clientToken();
    // The headers of every request-server call: "X-Client-Token".
    QCoro::Task<HttpHeaders> clientHeaders() override;

    // The Windows session number of this process, or -1 when it could not
    // be found out. Never throws.
    QCoro::Task<int> windowsSessionId();

    // Forgets the identity load and the session number, so that the next
    // call starts both afresh.
    void retrySecureIdentity();

private:
    struct Parts;

    // Started in the task scope: each ends by fulfilling its promise.
    static QCoro::Task<void> querySession(std::shared_ptr<Parts> parts, QPromise<int> promise);
    static QCoro::Task<void> loadIdentity(std::shared_ptr<Parts> parts, QFuture<int> session,
                                          QPromise<LocalClientIdentity> promise);

    QFuture<int> sessionFuture();

    TaskScope& tasks_;
    std::shared_ptr<Parts> parts_;
    std::optional<QFuture<LocalClientIdentity>> identity_;
    std::optional<QFuture<int>> session_;
};

}  // namespace orvek
