/*
 * Converts the persisted server state to and from ordered JSON. Each type has a to_json and
 * from_json pair that nlohmann finds by argument-dependent lookup, so nested members, vectors and
 * the string-keyed map convert through these same functions. ordered_json keeps keys in the order
 * they are written here. Reading uses at(), so a missing key throws and a wrong type fails in
 * get_to; the one exception is idempotency_keys. schema_version is written but never checked on
 * reading.
 */
#include "server_state.h"

namespace orvek::devserver {

namespace {

// Status words that support requests use in JSON, where the struct keeps only a bool.
constexpr const char* kWaiting = "waiting";
constexpr const char* kClosed = "closed";

}  // namespace

// This object is shared by Client and RegistrationRecord under their "details" key, so a change to
// its keys changes both.
void to_json(nlohmann::ordered_json& json, const ClientDetails& value) {
    json = {
        {"phone", value.phone},
        {"name", value.name},
        {"first_name", value.firstName},
        {"last_name", value.lastName},
        {"company", value.company},
        {"rustdesk_id", value.rustDeskId},
        {"computer_name", value.computerName},
        {"windows_user", value.windowsUser},
        {"windows_session_id", value.windowsSessionId},
        {"app_version", value.appVersion},
        {"app_build", value.appBuild},
        {"platform", value.platform},
        {"user_agent", value.userAgent},
    };
}

// Every key is required, including ones the client may leave empty, so a stored file must carry
// all thirteen.
void from_json(const nlohmann::ordered_json& json, ClientDetails& value) {
    json.at("phone").get_to(value.phone);
    json.at("name").get_to(value.name);
    json.at("first_name").get_to(value.firstName);
    json.at("last_name").get_to(value.lastName);
    json.at("company").get_to(value.company);
    json.at("rustdesk_id").get_to(value.rustDeskId);
    json.at("computer_name").get_to(value.computerName);
    json.at("windows_user").get_to(value.windowsUser);
    json.at("windows_session_id").get_to(value.windowsSessionId);
    json.at("app_version").get_to(value.appVersion);
    json.at("app_build").get_to(value.appBuild);
    json.at("platform").get_to(value.platform);
    json.at("user_agent").get_to(value.userAgent);
}

// The state keeps only the token's digest and fingerprint, under "token_sha256" and
// "token_fingerprint"; Client has no field for the token itself.
void to_json(nlohmann::ordered_json& json, const Client& value) {
    json = {
        {"device_id", value.deviceId},
        {"token_sha256", value.tokenDigest},
        {"token_fingerprint", value.tokenFingerprint},
        {"revoked", value.revoked},
        {"registered_at", value.registeredAt},
        {"last_registered_at", value.lastRegisteredAt},
        {"details", value.details},
    };
}

// revoked is read as a JSON boolean; a number or string there fails.
void from_json(const nlohmann::ordered_json& json, Client& value) {
    json.at("device_id").get_to(value.deviceId);
    json.at("token_sha256").get_to(value.tokenDigest);
    json.at("token_fingerprint").get_to(value.tokenFingerprint);
    json.at("revoked").get_to(value.revoked);
    json.at("registered_at").get_to(value.registeredAt);
    json.at("last_registered_at").get_to(value.lastRegisteredAt);
    json.at("details").get_to(value.details);
}

// outcome is free text, stored as received.
void to_json(nlohmann::ordered_json& json, const RegistrationRecord& value) {
    json = {
        {"at", value.at},           {"device_id", value.deviceId},
        {"outcome", value.outcome}, {"token_fingerprint", value.tokenFingerprint},
        {"details", value.details},
    };
}

void from_json(const nlohmann::ordered_json& json, RegistrationRecord& value) {
    json.at("at").get_to(value.at);
    json.at("device_id").get_to(value.deviceId);
    json.at("outcome").get_to(value.outcome);
    json.at("token_fingerprint").get_to(value.tokenFingerprint);
    json.at("details").get_to(value.details);
}

// size is unsigned 64-bit; a negative number in the file fails to read.
void to_json(nlohmann::ordered_json& json, const Attachment& value) {
    json = {{"name", value.name}, {"size", value.size}, {"stored_as", value.storedAs}};
}

void from_json(const nlohmann::ordered_json& json, Attachment& value) {
    json.at("name").get_to(value.name);
    json.at("size").get_to(value.size);
    json.at("stored_as").get_to(value.storedAs);
}

// Unlike SupportRequest, status here is a free string stored unchanged.
void to_json(nlohmann::ordered_json& json, const ServiceRequest& value) {
    json = {
        {"request_id", value.requestId}, {"device_id", value.deviceId},
        {"created_at", value.createdAt}, {"name", value.name},
        {"company", value.company},      {"phone", value.phone},
        {"address", value.address},      {"service_place", value.servicePlace},
        {"problem", value.problem},      {"source", value.source},
        {"status", value.status},        {"attachments", value.attachments},
    };
}

void from_json(const nlohmann::ordered_json& json, ServiceRequest& value) {
    json.at("request_id").get_to(value.requestId);
    json.at("device_id").get_to(value.deviceId);
    json.at("created_at").get_to(value.createdAt);
    json.at("name").get_to(value.name);
    json.at("company").get_to(value.company);
    json.at("phone").get_to(value.phone);
    json.at("address").get_to(value.address);
    json.at("service_place").get_to(value.servicePlace);
    json.at("problem").get_to(value.problem);
    json.at("source").get_to(value.source);
    json.at("status").get_to(value.status);
    json.at("attachments").get_to(value.attachments);
}

// An empty device_id is written as "" rather than left out, and it reads back as the broadcast
// case.
void to_json(nlohmann::ordered_json& json, const PushMessage& value) {
    json = {
        {"id", value.id},       {"device_id", value.deviceId},
        {"title", value.title}, {"body", value.body},
        {"url", value.url},     {"created_at", value.createdAt},
    };
}

void from_json(const nlohmann::ordered_json& json, PushMessage& value) {
    json.at("id").get_to(value.id);
    json.at("device_id").get_to(value.deviceId);
    json.at("title").get_to(value.title);
    json.at("body").get_to(value.body);
    json.at("url").get_to(value.url);
    json.at("created_at").get_to(value.createdAt);
}

// waiting is written as one of two words; no other status value is ever produced.
void to_json(nlohmann::ordered_json& json, const SupportRequest& value) {
    json = {
        {"session_id", value.sessionId},
        {"device_id", value.deviceId},
        {"phone", value.phone},
        {"first_name", value.firstName},
        {"last_name", value.lastName},
        {"company", value.company},
        {"rustdesk_id", value.rustDeskId},
        {"computer_name", value.computerName},
        {"windows_user", value.windowsUser},
        {"windows_session_id", value.windowsSessionId},
        {"status", value.waiting ? kWaiting : kClosed},
        {"created_at", value.createdAt},
        {"updated_at", value.updatedAt},
    };
}

void from_json(const nlohmann::ordered_json& json, SupportRequest& value) {
    json.at("session_id").get_to(value.sessionId);
    json.at("device_id").get_to(value.deviceId);
    json.at("phone").get_to(value.phone);
    json.at("first_name").get_to(value.firstName);
    json.at("last_name").get_to(value.lastName);
    json.at("company").get_to(value.company);
    json.at("rustdesk_id").get_to(value.rustDeskId);
    json.at("computer_name").get_to(value.computerName);
    json.at("windows_user").get_to(value.windowsUser);
    json.at("windows_session_id").get_to(value.windowsSessionId);
    // Any status other than "waiting" reads back as closed; for example, "open" gives waiting =
    // false.
    value.waiting = json.at("status").get<std::string>() == kWaiting;
    json.at("created_at").get_to(value.createdAt);
    json.at("updated_at").get_to(value.updatedAt);
}

// The state is written in full each time, with schema_version fixed at 1.
void to_json(nlohmann::ordered_json& json, const ServerState& value) {
    json = {
        {"schema_version", 1},
        {"next_request_id", value.nextRequestId},
        {"next_push_id", value.nextPushId},
        {"next_support_session_id", value.nextSupportSessionId},
        {"clients", value.clients},
        {"registrations", value.registrations},
        {"service_requests", value.serviceRequests},
        {"push_messages", value.pushMessages},
        {"support_requests", value.supportRequests},
        {"registered_rustdesk_ids", value.registeredRustDeskIds},
        {"idempotency_keys", value.idempotencyKeys},
    };
}

// Each vector is replaced whole by its array from the file, so entries already in value are lost.
void from_json(const nlohmann::ordered_json& json, ServerState& value) {
    json.at("next_request_id").get_to(value.nextRequestId);
    json.at("next_push_id").get_to(value.nextPushId);
    json.at("next_support_session_id").get_to(value.nextSupportSessionId);
    json.at("clients").get_to(value.clients);
    json.at("registrations").get_to(value.registrations);
    json.at("service_requests").get_to(value.serviceRequests);
    json.at("push_messages").get_to(value.pushMessages);
    json.at("support_requests").get_to(value.supportRequests);
    json.at("registered_rustdesk_ids").get_to(value.registeredRustDeskIds);
    // Missing in the state of a server from before keys were kept.
    if (const auto keys = json.find("idempotency_keys"); keys != json.end()) {
        keys->get_to(value.idempotencyKeys);
    }
}

}  // namespace orvek::devserver
