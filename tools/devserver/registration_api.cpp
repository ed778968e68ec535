/*
 * Handles client registration. The X-Client-Token header and the body's "client_token" must match,
 * and the store's binding for the device must accept the token before any other field is judged.
 * Then the details are read and validated, and the store registers them. Refusals, whether from
 * the binding or from registration, are mapped to 401 or 403 detail replies, and only a binding
 * refusal is recorded.
 */
#include "registration_api.h"

#include "client_auth.h"
#include "field_rules.h"
#include "http_error.h"
#include "http_reply.h"
#include "json_fields.h"

namespace orvek::devserver {

namespace {

// The client makes 43-character tokens; anything much shorter is guessable.
constexpr std::size_t kMinimumTokenLength = 32;

// The required fields throw inside the JsonFields calls, in the order read, so a missing
// "computer_name" is reported before a bad phone. Among the text fields, only the RustDesk id is
// trimmed before its check.
ClientDetails readDetails(const JsonFields& fields) {
    ClientDetails details;
    details.phone = fields.optionalText("phone");
    details.name = fields.optionalText("name");
    details.firstName = fields.optionalText("first_name");
    details.lastName = fields.optionalText("last_name");
    details.company = fields.optionalText("company");
    details.rustDeskId = trimmed(fields.optionalText("rustdesk_id"));
    details.computerName = fields.requiredText("computer_name");
    details.windowsUser = fields.requiredText("windows_user");
    details.windowsSessionId = fields.requiredInteger("windows_session_id");
    details.appVersion = fields.optionalText("app_version");
    details.appBuild = fields.optionalInteger("app_build", 0);
    details.platform = fields.optionalText("platform");
    details.userAgent = fields.optionalText("user_agent");
    // An empty phone is allowed; a phone that is given must pass isKzPhone.
    if (!details.phone.empty() && !isKzPhone(details.phone)) {
        throw HttpError(422, "\"phone\" must be +7 and ten digits");
    }
    if (!details.rustDeskId.empty() && !isRustDeskId(details.rustDeskId)) {
        throw HttpError(422, "\"rustdesk_id\" must be 6 to 12 digits");
    }
    // A session id of 0 or below is refused even though the field was present.
    if (details.windowsSessionId < 1) {
        throw HttpError(422, "\"windows_session_id\" must be 1 or more");
    }
    return details;
}

// Each refusal gets its own status and text. The accepted case writes nothing, so it must only be
// passed an outcome that is not accepted.
void replyRefusal(httplib::Response& response, RegistrationOutcome outcome) {
    switch (outcome) {
        case RegistrationOutcome::tokenMismatch:
            return replyDetail(response, 401, "client token does not match this device");
        case RegistrationOutcome::tokenTaken:
            return replyDetail(response, 401, "client token belongs to another device");
        case RegistrationOutcome::revoked:
            return replyDetail(response, 403, kRevokedDetail);
        case RegistrationOutcome::contextMismatch:
            return replyDetail(response, 403, "windows client context mismatch");
        case RegistrationOutcome::sessionMismatch:
            return replyDetail(response, 403, "windows client session mismatch");
        case RegistrationOutcome::accepted:
            break;
    }
}

}  // namespace

void RegistrationApi::install(Router& router) {
    router.post("/api/app/register",
                [this](const httplib::Request& request, httplib::Response& response) {
                    registerClient(request, response);
                });
}

void RegistrationApi::registerClient(const httplib::Request& request, httplib::Response& response) {
    // The header token is required first, so a call without one is refused before its body is
    // parsed.
    const std::string token = ClientAuth::requireToken(request);
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    // The token first, by the binding of the device it names: a wrong token
    // learns nothing about the other fields.
    const std::string deviceId = fields.requiredText("device_id");
    // A body without "client_token" reads as empty text and so differs from any header token.
    if (fields.optionalText("client_token") != token) {
        throw HttpError(401, "client token differs from the X-Client-Token header");
    }
    // A refused binding is recorded and answered before "target" or the details are checked.
    if (const RegistrationOutcome binding = store_.tokenBinding(deviceId, token);
        binding != RegistrationOutcome::accepted) {
        store_.recordRefusedRegistration(deviceId, token, binding);
        return replyRefusal(response, binding);
    }
    if (fields.requiredText("target") != "windows_client") {
        throw HttpError(422, "\"target\" must be \"windows_client\"");
    }
    const ClientDetails details = readDetails(fields);
    // The length rule only applies to tokens that passed the binding check; a short token for a
    // device bound to another token gets the binding refusal instead.
    if (token.size() < kMinimumTokenLength) {
        throw HttpError(422, "client token is too short");
    }
    // Registration can still refuse once the details are known, so its outcome is checked again.
    const RegistrationResult result = store_.registerClient(deviceId, token, details);
    if (result.outcome != RegistrationOutcome::accepted) {
        return replyRefusal(response, result.outcome);
    }
    // "latest_push_id" comes from the store's registration result.
    replyJson(response, 200,
              {{"ok", true}, {"device_id", deviceId}, {"latest_push_id", result.latestPushId}});
}

}  // namespace orvek::devserver
