#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "backend/service_backend.h"
#include "identity/app_client_registration.h"
#include "identity/local_identity.h"
#include "platform/environment.h"
#include "platform/tcp_probe.h"
#include "profile/client_profile.h"
#include "remote/remote_support_limits.h"
#include "remote/rustdesk_agent.h"
#include "remote/rustdesk_repair.h"

namespace orvek {

class ChangeWait;

// Where a remote-help operation reports to: the page that started it. Once
// the page is gone, isShown() gives false and show() does nothing.
struct RemoteSupportView {
    std::function<void(const QString& message, bool success)> show;
    std::function<bool()> isShown;
};

// The company's RustDesk server: its host name and its two TCP ports.
struct RustDeskServerAddress {
    QString host;
    quint16 idPort = 21116;
    quint16 relayPort = 21117;
};

// One-button remote help: prepares the RustDesk agent (repairing it when
// needed), checks the RustDesk server, registers the client, starts the agent,
// waits for the server to confirm the agent's ID and queues the connection
// request. Also the "open the agent" action. Keeps no state between calls but
// the pauses it may have to end when the application closes.
class RemoteSupport {
public:
    // All of it must outlive this object and every call it starts.
    struct Services {
        RustDeskAgent& agent;
        RustDeskRepair& repair;
        ServiceBackend& backend;
        AppClientRegistration& registration;
        LocalIdentity& identity;
        const Environment& environment;
        TcpProbe& probe;
    };

    RemoteSupport(Services services, RustDeskServerAddress server, RemoteSupportLimits limits = {});
    RemoteSupport(const RemoteSupport&) = delete;
    RemoteSupport& operator=(const RemoteSupport&) = delete;

    // The whole request after the profile check, every outcome shown on the
    // view; never throws. Nothing is sent once the view is gone before the
    // request itself.
    QCoro::Task<void> requestSupport(ClientProfile profile, RemoteSupportView view);

    // Repairs the agent when it is not ready and opens its window; the
    // outcome is shown on the view. Never throws.
    QCoro::Task<void> openRustDesk(RemoteSupportView view);

    // Asks, every registrationPause until the limit, for an ID that the
    // server confirms. An attempt under way is never cut short. Throws
    // RemoteSupportFailure when the server refuses, and when it was asked
    // but never answered.
    QCoro::Task<std::optional<QString>> waitForRustDeskRegistration(
        QString executable, std::chrono::milliseconds limit);

    // Whether the server has seen the ID reach the RustDesk server. Throws
    // RemoteSupportFailure for a refusal; a time-out or an unreadable reply
    // is a plain failure.
    QCoro::Task<bool> serverHasRustDeskId(QString id);

    // A TCP connection to the RustDesk server at the port can be opened.
    QCoro::Task<bool> canReachRustDeskPort(quint16 port);

    // Ends every pause at once: the application is closing.
    void close();

private:
    struct WaitProgress;

    QCoro::Task<void> runRequest(ClientProfile profile, RemoteSupportView view);
    QCoro::Task<void> runOpen(RemoteSupportView view);
    QCoro::Task<bool> checkOnServer(std::shared_ptr<WaitProgress> progress, QString id);
    QCoro::Task<void> sendSupportRequest(ClientProfile profile, QString id, RemoteSupportView view);
    // Throws Cancelled when the application closes meanwhile.
    QCoro::Task<void> pause(std::chrono::milliseconds length);

    Services services_;
    RustDeskServerAddress server_;
    RemoteSupportLimits limits_;
    std::set<ChangeWait*> pauses_;
    bool closed_ = false;
};

}  // namespace orvek
