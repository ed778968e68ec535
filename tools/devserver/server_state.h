#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvek::devserver {

// What a registration tells about the customer and the computer.
struct ClientDetails {
    std::string phone;
    std::string name;
    std::string firstName;
    std::string lastName;
    std::string company;
    std::string rustDeskId;
    std::string computerName;
    std::string windowsUser;
    std::int64_t windowsSessionId = 0;
    std::string appVersion;
    std::int64_t appBuild = 0;
    std::string platform;
    std::string userAgent;
};

// A device whose first registration bound its client token.
struct Client {
    std::string deviceId;
    std::string tokenDigest;
    std::string tokenFingerprint;
    bool revoked = false;
    std::string registeredAt;
    std::string lastRegisteredAt;
    ClientDetails details;
};

// One registration as received, accepted or not.
struct RegistrationRecord {
    std::string at;
    std::string deviceId;
    std::string outcome;
    std::string tokenFingerprint;
    ClientDetails details;
};

struct Attachment {
    std::string name;  // as the client sent it; never used as a path
    std::uint64_t size = 0;
    std::string storedAs;  // relative to the data folder
};

struct ServiceRequest {
    std::int64_t requestId = 0;
    std::string deviceId;
    std::string createdAt;
    std::string name;
    std::string company;
    std::string phone;
    std::string address;
    std::string servicePlace;
    std::string problem;
    std::string source;
    std::string status;
    std::vector<Attachment> attachments;
};

// An attachment as received, in a file of the upload folder until it is stored.
struct UploadedFile {
    std::string name;
    std::filesystem::path path;
    std::uint64_t size = 0;
};

struct PushMessage {
    std::int64_t id = 0;
    std::string deviceId;  // empty: every device
    std::string title;
    std::string body;
    std::string url;
    std::string createdAt;
};

struct SupportRequest {
    std::int64_t sessionId = 0;
    std::string deviceId;
    std::string phone;
    std::string firstName;
    std::string lastName;
    std::string company;
    std::string rustDeskId;
    std::string computerName;
    std::string windowsUser;
    std::int64_t windowsSessionId = 0;
    bool waiting = true;  // in the operators' queue until closed
    std::string createdAt;
    std::string updatedAt;
};

// Everything the server keeps between runs.
struct ServerState {
    std::int64_t nextRequestId = 1;
    std::int64_t nextPushId = 1;
    std::int64_t nextSupportSessionId = 1;
    std::vector<Client> clients;
    std::vector<RegistrationRecord> registrations;
    std::vector<ServiceRequest> serviceRequests;
    std::vector<PushMessage> pushMessages;
    std::vector<SupportRequest> supportRequests;
    std::vector<std::string> registeredRustDeskIds;
    // The request number each "Idempotency-Key" got, by device and key
    // ("<device id> <key>"), so that a repeated request is stored once.
    std::map<std::string, std::int64_t> idempotencyKeys;
};

void to_json(nlohmann::ordered_json& json, const ClientDetails& value);
void from_json(const nlohmann::ordered_json& json, ClientDetails& value);
void to_json(nlohmann::ordered_json& json, const Client& value);
void from_json(const nlohmann::ordered_json& json, Client& value);
void to_json(nlohmann::ordered_json& json, const RegistrationRecord& value);
void from_json(const nlohmann::ordered_json& json, RegistrationRecord& value);
void to_json(nlohmann::ordered_json& json, const Attachment& value);
void from_json(const nlohmann::ordered_json& json, Attachment& value);
void to_json(nlohmann::ordered_json& json, const ServiceRequest& value);
void from_json(const nlohmann::ordered_json& json, ServiceRequest& value);
void to_json(nlohmann::ordered_json& json, const PushMessage& value);
void from_json(const nlohmann::ordered_json& json, PushMessage& value);
void to_json(nlohmann::ordered_json& json, const SupportRequest& value);
void from_json(const nlohmann::ordered_json& json, SupportRequest& value);
void to_json(nlohmann::ordered_json& json, const ServerState& value);
void from_json(const nlohmann::ordered_json& json, ServerState& value);

}  // namespace orvek::devserver
