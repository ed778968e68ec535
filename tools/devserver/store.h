#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server_state.h"

namespace orvek::devserver {

enum class RegistrationOutcome {
    accepted,
    tokenMismatch,  // the device is bound to another token
    tokenTaken,     // the token is bound to another device
    revoked,
    contextMismatch,  // the device was registered from another computer or Windows user
    sessionMismatch,  // the device was registered from another Windows session
};

struct RegistrationResult {
    RegistrationOutcome outcome;
    std::int64_t latestPushId;
};

struct SupportResult {
    SupportRequest request;
    bool isExisting;
};

// The server's state, kept in memory and written whole to "state.json" in the
// data folder after every change; attachments are files beside it. Every
// operation is one transaction: on a failed write, memory stays as it was.
// Safe to call from the server's worker threads.
class Store {
public:
    // Loads the state of an earlier run, if the folder has one.
    explicit Store(std::filesystem::path dataFolder);

    // Where attachments arrive before they are stored; emptied at the start.
    std::filesystem::path uploadFolder() const { return dataFolder_ / "uploads"; }

    RegistrationResult registerClient(const std::string& deviceId, const std::string& token,
                                      const ClientDetails& details);
    // Whether the token may register as the device, judged by the binding
    // alone: accepted, tokenTaken, tokenMismatch or revoked.
    RegistrationOutcome tokenBinding(const std::string& deviceId, const std::string& token) const;
    // Logs a registration that tokenBinding() refused.
    void recordRefusedRegistration(const std::string& deviceId, const std::string& token,
                                   RegistrationOutcome outcome);
    // The device bound to the token.
    std::optional<Client> clientByToken(const std::string& token) const;
    // The named device, when the token is the one bound to it.
    std::optional<Client> clientByDevice(const std::string& deviceId,
                                         const std::string& token) const;

    std::vector<PushMessage> pushMessagesAfter(const std::string& deviceId,
                                               std::int64_t afterId) const;

    // Moves the uploaded files into the request's attachment folder. With an
    // idempotency key that the device has sent before, nothing is stored and
    // the request stored then is given back.
    ServiceRequest addServiceRequest(ServiceRequest request, const std::vector<UploadedFile>& files,
                                     const std::string& idempotencyKey = {});
    // Newest first.
    std::vector<ServiceRequest> serviceRequestsByPhone(const std::string& phone) const;

    // Updates the device's waiting request when it has one, else queues a new one.
    SupportResult submitSupportRequest(SupportRequest request);
    bool isRustDeskIdRegistered(const std::string& rustDeskId) const;
    // An accepted registration of the device carried the RustDesk ID.
    bool registrationCarriedRustDeskId(const std::string& deviceId,
                                       const std::string& rustDeskId) const;

    // Administration. An unknown device or number gives nullopt or false.
    std::optional<PushMessage> queuePushMessage(PushMessage message);
    bool setDeviceRevoked(const std::string& deviceId, bool revoked);
    void setRustDeskIdRegistered(const std::string& rustDeskId, bool registered);
    bool setServiceRequestStatus(std::int64_t requestId, const std::string& status);
    bool closeSupportSession(std::int64_t sessionId);
    // Everything received, without token digests.
    nlohmann::ordered_json snapshot() const;

private:
    template <class Change>
    auto commit(Change change);
    void save(const ServerState& state) const;

    std::filesystem::path dataFolder_;
    mutable std::mutex mutex_;
    ServerState state_;
};

}  // namespace orvek::devserver
