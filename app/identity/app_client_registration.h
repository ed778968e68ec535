#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

#include "backend/service_backend.h"
#include "identity/local_identity.h"
#include "platform/customer_failure.h"
#include "platform/environment.h"
#include "platform/preference_store.h"
#include "profile/client_profile.h"

namespace orvek {

// A required registration failed; the message is for the screen that asked.
class ClientRegistrationFailure : public CustomerFailure {
public:
    explicit ClientRegistrationFailure(QString message, bool serverNotReached = false)
        : CustomerFailure(std::move(message)), serverNotReached_(serverNotReached) {}
    // The registration could not reach the server at all.
    bool serverNotReached() const { return serverNotReached_; }

private:
    bool serverNotReached_;
};

struct RegistrationOptions {
    // When no ID is given, ask the installed RustDesk agent for one.
    bool resolveRustDeskId = true;
    QString rustDeskId;
};

// Tells the server which customer, computer, Windows user and session stand
// behind this client's identity, and which RustDesk ID the computer has. The
// first confirmed registration also sets where the push messages start.
// Registration keeps no state; calls may overlap.
class AppClientRegistration {
public:
    // The RustDesk agent's ID, or the empty text when there is none.
    using RustDeskIdSource = std::function<QCoro::Task<QString>()>;

    // Everything here must outlive the registration and every call it starts.
    struct Services {
        ServiceBackend& backend;
        LocalIdentity& identity;
        PreferenceStore& preferences;
        const Environment& environment;
        RustDeskIdSource registeredRustDeskId;
    };

    explicit AppClientRegistration(Services services);

    // In the background (its caller starts it in the task scope): never
    // fails, shows and changes nothing on failure.
    QCoro::Task<void> registerAppClient(ClientProfile profile, RegistrationOptions options = {});
    // Before a call that needs it: throws ClientRegistrationFailure with the
    // message to show.
    QCoro::Task<void> ensureAppClientRegistered(ClientProfile profile,
                                                RegistrationOptions options = {});

private:
    QCoro::Task<void> sendRegistration(ClientProfile profile, RegistrationOptions options);
    QCoro::Task<void> storePushStartingPoint(nlohmann::json reply);

    Services services_;
};

}  // namespace orvek
