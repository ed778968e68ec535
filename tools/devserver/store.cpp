/*
 * Keeps the server's whole state in one in-memory ServerState guarded by a mutex and persists it
 * as a JSON file in the data folder. Each mutating method locks the mutex and routes its change
 * through commit. commit edits a copy, writes it, and only then replaces the in-memory state, so a
 * failed write leaves memory as it was. Read methods lock and return copies, so callers never hold
 * references into the state. Registrations are judged against bound clients and logged in a capped
 * log. Attachments are moved from the upload folder into per-request folders beside the state
 * file.
 */
#include "store.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "atomic_file.h"
#include "field_rules.h"
#include "token_digest.h"
#include "utc_time.h"

namespace orvek::devserver {

namespace {

constexpr const char* kStateFileName = "state.json";
constexpr const char* kAttachmentFolder = "attachments";
// Every newly stored service request starts with this status; setServiceRequestStatus can later
// replace it with any text.
constexpr const char* kNewRequestStatus = "Новая";
// The client registers every 25 s per device: keep the log of a demo's length.
constexpr std::size_t kRegistrationLogLimit = 1000;

// These names are written into the registration log. registrationCarriedRustDeskId matches logged
// records against the name for accepted, so renaming it would stop earlier log entries from
// matching.
const char* outcomeName(RegistrationOutcome outcome) {
    switch (outcome) {
        case RegistrationOutcome::accepted:
            return "accepted";
        case RegistrationOutcome::tokenMismatch:
            return "token_mismatch";
        case RegistrationOutcome::tokenTaken:
            return "token_taken";
        case RegistrationOutcome::revoked:
            return "revoked";
        case RegistrationOutcome::contextMismatch:
            return "context_mismatch";
        case RegistrationOutcome::sessionMismatch:
            return "session_mismatch";
    }
    return "unknown";
}

// Returns a pointer into the vector, or nullptr. The pointer stays valid only until the vector
// next grows or shrinks.
template <class Item, class Predicate>
Item* findIf(std::vector<Item>& items, Predicate predicate) {
    const auto found = std::ranges::find_if(items, predicate);
    return found == items.end() ? nullptr : &*found;
}

// Const twin for lookups on state_ itself, used by the read-only methods.
template <class Item, class Predicate>
const Item* findIf(const std::vector<Item>& items, Predicate predicate) {
    const auto found = std::ranges::find_if(items, predicate);
    return found == items.end() ? nullptr : &*found;
}

const Client* clientWithDigest(const ServerState& state, const std::string& digest) {
    return findIf(state.clients, [&](const Client& c) { return c.tokenDigest == digest; });
}

// A device identity belongs to one computer, Windows user and session; the
// same device id from anywhere else is a copied identity.
RegistrationOutcome judgeRegistration(const ServerState& state, const std::string& deviceId,
                                      const std::string& digest, const ClientDetails& details) {
    // Checks run in a fixed order and the first failure wins. An unknown device is accepted only
    // if its token is not bound elsewhere. For a known device, the token must match, then the
    // device must not be revoked, then computer name and Windows user must match ignoring case,
    // then the session id. So the right token from another session gives sessionMismatch, and a
    // revoked device gives revoked even from another computer.
    const Client* client =
        findIf(state.clients, [&](const Client& c) { return c.deviceId == deviceId; });
    if (client == nullptr) {
        return clientWithDigest(state, digest) == nullptr ? RegistrationOutcome::accepted
                                                          : RegistrationOutcome::tokenTaken;
    }
    if (client->tokenDigest != digest) {
        return RegistrationOutcome::tokenMismatch;
    }
    if (client->revoked) {
        return RegistrationOutcome::revoked;
    }
    if (!equalIgnoringCase(client->details.computerName, details.computerName) ||
        !equalIgnoringCase(client->details.windowsUser, details.windowsUser)) {
        return RegistrationOutcome::contextMismatch;
    }
    if (client->details.windowsSessionId != details.windowsSessionId) {
        return RegistrationOutcome::sessionMismatch;
    }
    return RegistrationOutcome::accepted;
}

}  // namespace

Store::Store(std::filesystem::path dataFolder) : dataFolder_(std::move(dataFolder)) {
    std::filesystem::create_directories(dataFolder_);
    // Uploads of calls that never ended.
    std::filesystem::remove_all(uploadFolder());
    const std::filesystem::path stateFile = dataFolder_ / kStateFileName;
    // With no state file, the store starts from a default ServerState.
    if (!std::filesystem::exists(stateFile)) {
        return;
    }
    try {
        state_ = nlohmann::ordered_json::parse(readWholeFile(stateFile)).get<ServerState>();
    } catch (const std::exception& error) {
        // Starting empty would silently lose every earlier request.
        throw std::runtime_error("cannot load " + stateFile.string() + ": " + error.what());
    }
}

// Runs change on a copy of the state and returns what change returns. Callers must already hold
// mutex_. If change or save throws, state_ is untouched and the exception reaches the caller. The
// whole state is copied and rewritten on every change, so cost grows with its size.
template <class Change>
auto Store::commit(Change change) {
    ServerState next = state_;
    auto result = change(next);
    save(next);
    state_ = std::move(next);
    return result;
}

void Store::save(const ServerState& state) const {
    // Written as one JSON document indented by one space per level.
    writeFileAtomically(dataFolder_ / kStateFileName, nlohmann::ordered_json(state).dump(1));
}

RegistrationResult Store::registerClient(const std::string& deviceId, const std::string& token,
                                         const ClientDetails& details) {
    // Digest, fingerprint and time are computed before taking the lock, which keeps the locked
    // section short.
    const std::string digest = tokenDigest(token);
    const std::string fingerprint = tokenFingerprint(token);
    const std::string now = utcTimestamp();
    std::lock_guard lock(mutex_);
    // Judged on the committed state before commit. Every outcome, refused ones included, is then
    // appended to the log.
    const RegistrationOutcome outcome = judgeRegistration(state_, deviceId, digest, details);
    return commit([&](ServerState& state) {
        state.registrations.push_back({now, deviceId, outcomeName(outcome), fingerprint, details});
        // Dropping the oldest entry after each push keeps the log at most kRegistrationLogLimit
        // long; the 1001st entry removes the first.
        if (state.registrations.size() > kRegistrationLogLimit) {
            state.registrations.erase(state.registrations.begin());
        }
        // Only an accepted outcome creates or updates a client; a refused one leaves the clients
        // untouched.
        if (outcome == RegistrationOutcome::accepted) {
            Client* client =
                findIf(state.clients, [&](const Client& c) { return c.deviceId == deviceId; });
            if (client == nullptr) {
                // A new device is bound to this token digest, starts not revoked, and gets now as
                // both its first and last registration time.
                client = &state.clients.emplace_back(
                    Client{deviceId, digest, fingerprint, false, now, now, details});
            }
            client->lastRegisteredAt = now;
            // Details are replaced on each accepted registration. Later context checks and support
            // requests are compared against the latest details.
            client->details = details;
        }
        // nextPushId - 1 is the id of the newest queued push message, so with nextPushId 8 the
        // client learns that ids up to 7 exist. It is returned for refused registrations too.
        return RegistrationResult{outcome, state.nextPushId - 1};
    });
}

RegistrationOutcome Store::tokenBinding(const std::string& deviceId,
                                        const std::string& token) const {
    // Same checks as judgeRegistration up to revocation, without the computer, user or session
    // comparisons and without writing anything.
    const std::string digest = tokenDigest(token);
    std::lock_guard lock(mutex_);
    const Client* client =
        findIf(state_.clients, [&](const Client& c) { return c.deviceId == deviceId; });
    if (client == nullptr) {
        return clientWithDigest(state_, digest) == nullptr ? RegistrationOutcome::accepted
                                                           : RegistrationOutcome::tokenTaken;
    }
    if (client->tokenDigest != digest) {
        return RegistrationOutcome::tokenMismatch;
    }
    return client->revoked ? RegistrationOutcome::revoked : RegistrationOutcome::accepted;
}

void Store::recordRefusedRegistration(const std::string& deviceId, const std::string& token,
                                      RegistrationOutcome outcome) {
    const std::string fingerprint = tokenFingerprint(token);
    const std::string now = utcTimestamp();
    std::lock_guard lock(mutex_);
    commit([&](ServerState& state) {
        // The details were never read: the caller was refused first.
        state.registrations.push_back({now, deviceId, outcomeName(outcome), fingerprint, {}});
        if (state.registrations.size() > kRegistrationLogLimit) {
            state.registrations.erase(state.registrations.begin());
        }
        return 0;
    });
}

// Looks up by digest alone, so the token by itself identifies the device; a copy is returned.
std::optional<Client> Store::clientByToken(const std::string& token) const {
    const std::string digest = tokenDigest(token);
    std::lock_guard lock(mutex_);
    const Client* client = clientWithDigest(state_, digest);
    return client == nullptr ? std::nullopt : std::optional(*client);
}

std::optional<Client> Store::clientByDevice(const std::string& deviceId,
                                            const std::string& token) const {
    const std::string digest = tokenDigest(token);
    std::lock_guard lock(mutex_);
    // Both the device id and the token digest must match, so a known device presented with another
    // token gives nullopt.
    const Client* client = findIf(state_.clients, [&](const Client& c) {
        return c.deviceId == deviceId && c.tokenDigest == digest;
    });
    return client == nullptr ? std::nullopt : std::optional(*client);
}

std::vector<PushMessage> Store::pushMessagesAfter(const std::string& deviceId,
                                                  std::int64_t afterId) const {
    std::lock_guard lock(mutex_);
    std::vector<PushMessage> result;
    for (const PushMessage& message : state_.pushMessages) {
        // A message with an empty device id goes to every device. With afterId 4, ids 5 and up are
        // returned in queue order.
        if (message.id > afterId && (message.deviceId.empty() || message.deviceId == deviceId)) {
            result.push_back(message);
        }
    }
    return result;
}

ServiceRequest Store::addServiceRequest(ServiceRequest request,
                                        const std::vector<UploadedFile>& files,
                                        const std::string& idempotencyKey) {
    std::lock_guard lock(mutex_);
    // Keys are scoped per device: the same key from two devices names two different requests.
    const std::string keyOfDevice =
        idempotencyKey.empty() ? std::string() : request.deviceId + ' ' + idempotencyKey;
    if (!keyOfDevice.empty()) {
        const auto earlier = state_.idempotencyKeys.find(keyOfDevice);
        if (earlier != state_.idempotencyKeys.end()) {
            const ServiceRequest* stored =
                findIf(state_.serviceRequests,
                       [&](const ServiceRequest& r) { return r.requestId == earlier->second; });
            // A key whose request is no longer found falls through, and a new request is stored
            // under it.
            if (stored != nullptr) {
                return *stored;
            }
        }
    }
    // The id is read from nextRequestId here and incremented in commit. The lock held since entry
    // keeps another request from taking the same id.
    request.requestId = state_.nextRequestId;
    request.createdAt = utcTimestamp();
    request.status = kNewRequestStatus;
    // Files are named by position: the client's file name is only a label. A
    // failed commit leaves them behind, and the next request overwrites them.
    // They are moved, not copied: the upload folder is in the data folder.
    for (std::size_t index = 0; index < files.size(); ++index) {
        // For example, the second file of request 17 goes to attachments/17/2 under the data
        // folder, and the stored path uses forward slashes.
        const std::filesystem::path relative = std::filesystem::path(kAttachmentFolder) /
                                               std::to_string(request.requestId) /
                                               std::to_string(index + 1);
        std::filesystem::create_directories((dataFolder_ / relative).parent_path());
        std::filesystem::rename(files[index].path, dataFolder_ / relative);
        request.attachments.push_back(
            {files[index].name, files[index].size, relative.generic_string()});
    }
    return commit([&](ServerState& state) {
        state.serviceRequests.push_back(request);
        ++state.nextRequestId;
        if (!keyOfDevice.empty()) {
            // The key is recorded in the same commit as the request, so a failed write stores
            // neither.
            state.idempotencyKeys[keyOfDevice] = request.requestId;
        }
        return request;
    });
}

std::vector<ServiceRequest> Store::serviceRequestsByPhone(const std::string& phone) const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceRequest> result;
    // Walking from the back gives newest first, since requests are appended in creation order.
    for (auto request = state_.serviceRequests.rbegin(); request != state_.serviceRequests.rend();
         ++request) {
        if (request->phone == phone) {
            result.push_back(*request);
        }
    }
    return result;
}

SupportResult Store::submitSupportRequest(SupportRequest request) {
    const std::string now = utcTimestamp();
    std::lock_guard lock(mutex_);
    return commit([&](ServerState& state) {
        request.updatedAt = now;
        request.waiting = true;
        // Only the first waiting request of the device is looked for and replaced.
        SupportRequest* waiting = findIf(state.supportRequests, [&](const SupportRequest& r) {
            return r.waiting && r.deviceId == request.deviceId;
        });
        if (waiting != nullptr) {
            // An update keeps the earlier session id and creation time, so the client keeps the
            // same session.
            request.sessionId = waiting->sessionId;
            request.createdAt = waiting->createdAt;
            *waiting = request;
            return SupportResult{request, true};
        }
        // Session ids come from a counter in the state that is incremented in the same commit.
        request.sessionId = state.nextSupportSessionId++;
        request.createdAt = now;
        state.supportRequests.push_back(request);
        return SupportResult{request, false};
    });
}

bool Store::isRustDeskIdRegistered(const std::string& rustDeskId) const {
    std::lock_guard lock(mutex_);
    return std::ranges::find(state_.registeredRustDeskIds, rustDeskId) !=
           state_.registeredRustDeskIds.end();
}

bool Store::registrationCarriedRustDeskId(const std::string& deviceId,
                                          const std::string& rustDeskId) const {
    std::lock_guard lock(mutex_);
    // Scans only the capped log, so an ID carried only by registrations that have aged out of the
    // last kRegistrationLogLimit entries no longer counts.
    return std::ranges::any_of(state_.registrations, [&](const RegistrationRecord& record) {
        return record.outcome == outcomeName(RegistrationOutcome::accepted) &&
               record.deviceId == deviceId && record.details.rustDeskId == rustDeskId;
    });
}

std::optional<PushMessage> Store::queuePushMessage(PushMessage message) {
    std::lock_guard lock(mutex_);
    // An empty device id broadcasts and needs no client. A named device must be known, otherwise
    // nothing is written.
    if (!message.deviceId.empty() && findIf(state_.clients, [&](const Client& c) {
                                         return c.deviceId == message.deviceId;
                                     }) == nullptr) {
        return std::nullopt;
    }
    message.createdAt = utcTimestamp();
    return commit([&](ServerState& state) {
        // Ids are taken from nextPushId inside the commit, so they increase in queue order; this
        // is what the afterId cut in pushMessagesAfter relies on.
        message.id = state.nextPushId++;
        state.pushMessages.push_back(message);
        return std::optional(message);
    });
}

bool Store::setDeviceRevoked(const std::string& deviceId, bool revoked) {
    std::lock_guard lock(mutex_);
    return commit([&](ServerState& state) {
        Client* client =
            findIf(state.clients, [&](const Client& c) { return c.deviceId == deviceId; });
        if (client != nullptr) {
            client->revoked = revoked;
        }
        return client != nullptr;
    });
}

void Store::setRustDeskIdRegistered(const std::string& rustDeskId, bool registered) {
    std::lock_guard lock(mutex_);
    commit([&](ServerState& state) {
        // Erasing first keeps an ID listed at most once, and registered false just removes it.
        std::erase(state.registeredRustDeskIds, rustDeskId);
        if (registered) {
            state.registeredRustDeskIds.push_back(rustDeskId);
        }
        return true;
    });
}

bool Store::setServiceRequestStatus(std::int64_t requestId, const std::string& status) {
    std::lock_guard lock(mutex_);
    return commit([&](ServerState& state) {
        ServiceRequest* request = findIf(state.serviceRequests, [&](const ServiceRequest& r) {
            return r.requestId == requestId;
        });
        if (request != nullptr) {
            request->status = status;
        }
        return request != nullptr;
    });
}

bool Store::closeSupportSession(std::int64_t sessionId) {
    std::lock_guard lock(mutex_);
    return commit([&](ServerState& state) {
        SupportRequest* request = findIf(state.supportRequests, [&](const SupportRequest& r) {
            return r.sessionId == sessionId;
        });
        if (request != nullptr) {
            // Closing only clears waiting, so the device's next submitSupportRequest opens a new
            // session instead of updating this one.
            request->waiting = false;
            request->updatedAt = utcTimestamp();
        }
        return request != nullptr;
    });
}

nlohmann::ordered_json Store::snapshot() const {
    std::lock_guard lock(mutex_);
    // The view is a JSON copy, so erasing "token_sha256" from each client entry leaves state_
    // untouched.
    nlohmann::ordered_json view = state_;
    for (auto& client : view.at("clients")) {
        client.erase("token_sha256");
    }
    return view;
}

}  // namespace orvek::devserver
