/*
 * Loads the client identity and the Windows session number at most once each, sharing each result
 * through a QFuture cached on the object. The first request makes a promise, caches its future and
 * starts a task in the task scope to fulfil it; later callers await the same future. The identity
 * load waits on the session future, so whichever request comes first starts the session query.
 * retrySecureIdentity clears both caches so the next request starts afresh. Parts is held by
 * shared_ptr and copied into each task, so it lives as long as the longest running task.
 */
#include "identity/local_identity.h"

#include <qcoro/qcorofuture.h>

#include "backend/client_headers.h"
#include "identity/identity_scripts.h"
#include "identity/local_identity_loader.h"

namespace orvek {

// What a load or a query works with. Shared with the running steps, which
// may outlive the LocalIdentity.
struct LocalIdentity::Parts {
    // The members are built in declaration order, and the runner, scripts and loader each take the
    // previous one by reference.
    Parts(Services services, LocalIdentityLimits limits)
        : launcher(services.launcher),
          sessionQueryLimits(limits.sessionQuery),
          runner(services.launcher, services.environment, limits.powerShell),
          scripts(runner),
          loader(services.environment, services.preferences, scripts) {}

    ProcessLauncher& launcher;
    WindowsSessionQueryLimits sessionQueryLimits;
    PowerShellRunner runner;
    IdentityScripts scripts;
    LocalIdentityLoader loader;
};

LocalIdentity::LocalIdentity(Services services, LocalIdentityLimits limits)
    : tasks_(services.tasks), parts_(std::make_shared<Parts>(services, limits)) {
}

LocalIdentity::~LocalIdentity() = default;

QCoro::Task<LocalClientIdentity> LocalIdentity::localClientIdentity() {
    if (!identity_) {
        QPromise<LocalClientIdentity> promise;
        promise.start();
        identity_ = promise.future();
        // sessionFuture() starts the session query here when none is cached, so the load always
        // has a future to wait on.
        tasks_.start(loadIdentity(parts_, sessionFuture(), std::move(promise)));
    }
    // The await uses a local copy, so a reset of identity_ during the wait does not touch it.
    const QFuture<LocalClientIdentity> identity = *identity_;
    co_return co_await identity;
}

QCoro::Task<QString> LocalIdentity::deviceId() {
    const LocalClientIdentity identity = co_await localClientIdentity();
    co_return identity.deviceId;
}

QCoro::Task<QString> LocalIdentity::clientToken() {
    const LocalClientIdentity identity = co_await localClientIdentity();
    co_return identity.clientToken;
}

QCoro::Task<HttpHeaders> LocalIdentity::clientHeaders() {
    const LocalClientIdentity identity = co_await localClientIdentity();
    co_return orvek::clientHeaders(identity.clientToken);
}

QCoro::Task<int> LocalIdentity::windowsSessionId() {
    const QFuture<int> session = sessionFuture();
    co_return co_await session;
}

void LocalIdentity::retrySecureIdentity() {
    // Running tasks still finish their own promises. Only requests made after this reset start new
    // ones.
    identity_.reset();
    session_.reset();
}

QCoro::Task<void> LocalIdentity::querySession(std::shared_ptr<Parts> parts, QPromise<int> promise) {
    const int session = co_await queryWindowsSessionId(
        parts->launcher, parts->runner.windowsPowerShellPath(), parts->sessionQueryLimits);
    promise.addResult(session);
    promise.finish();
}

QCoro::Task<void> LocalIdentity::loadIdentity(std::shared_ptr<Parts> parts, QFuture<int> session,
                                              QPromise<LocalClientIdentity> promise) {
    try {
        const int windowsSessionId = co_await session;
        const LocalClientIdentity identity =
            co_await parts->loader.loadOrCreateLocalClientIdentity(windowsSessionId);
        promise.addResult(identity);
    } catch (...) {
        // The exception is stored in the shared future, so every awaiter rethrows it until a retry
        // clears the cache.
        promise.setException(std::current_exception());
    }
    promise.finish();
}

QFuture<int> LocalIdentity::sessionFuture() {
    if (!session_) {
        QPromise<int> promise;
        promise.start();
        session_ = promise.future();
        tasks_.start(querySession(parts_, std::move(promise)));
    }
    return *session_;
}

}  // namespace orvek
