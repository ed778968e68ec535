/*
 * Serves two endpoints for a client's service requests. A streamed multipart POST builds a
 * ServiceRequest from form fields and gives it, with its uploaded files and an optional
 * idempotency key, to the Store. A GET lists the stored requests for the caller's registered phone
 * as JSON. Both endpoints resolve the caller from its token first. That client record also
 * supplies the device id that scopes idempotency keys in the store.
 */
#include "service_request_api.h"

#include "field_rules.h"
#include "http_error.h"
#include "http_reply.h"
#include "multipart_form.h"

namespace orvek::devserver {

namespace {

// Longer keys are not identifiers a client made.
constexpr std::size_t kLongestIdempotencyKey = 200;

// The history view lists attachments by their client-given names only, with no sizes or stored
// paths. It also leaves out the device id, phone, name and company.
nlohmann::ordered_json historyEntry(const ServiceRequest& request) {
    nlohmann::ordered_json attachments = nlohmann::ordered_json::array();
    for (const Attachment& attachment : request.attachments) {
        attachments.push_back(attachment.name);
    }
    return {
        {"request_id", request.requestId}, {"created_at", request.createdAt},
        {"source", request.source},        {"problem", request.problem},
        {"address", request.address},      {"service_place", request.servicePlace},
        {"status", request.status},        {"attachments", attachments},
    };
}

}  // namespace

void ServiceRequestApi::install(Router& router) {
    // Copied when the routes are installed so that submit can pass the router's body limit to the
    // form parser.
    maxBodyBytes_ = router.maxBodyBytes();
    router.postStreamed(
        "/api/requests/service",
        [this](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) { submit(request, response, reader); });
    router.get("/api/requests/history",
               [this](const httplib::Request& request, httplib::Response& response) {
                   history(request, response);
               });
}

void ServiceRequestApi::submit(const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
    // Who calls is known before a byte of the body is read.
    const Client client = auth_.byToken(request);
    const std::string key = request.get_header_value("Idempotency-Key");
    // An absent header gives an empty key, which the store treats as no idempotency at all. The
    // check runs before the body is read, so an oversized key costs no upload.
    if (key.size() > kLongestIdempotencyKey) {
        throw HttpError(400, "\"Idempotency-Key\" is longer than 200 bytes");
    }
    const MultipartForm form(request, reader, store_.uploadFolder(), maxBodyBytes_);
    ServiceRequest draft;
    draft.deviceId = client.deviceId;
    draft.name = trimmed(form.optionalText("name"));
    draft.company = trimmed(form.optionalText("company"));
    // Required fields are stored as the form returns them, while optional ones are trimmed here; a
    // missing optional field becomes an empty string.
    draft.phone = form.requiredText("phone");
    draft.address = form.requiredText("address");
    draft.servicePlace = trimmed(form.optionalText("service_place"));
    draft.problem = form.requiredText("problem");
    draft.source = trimmed(form.optionalText("source"));
    // A repeated key is answered as the first time; its files are dropped
    // with the form.
    const ServiceRequest stored = store_.addServiceRequest(draft, form.files("attachments"), key);
    // A replay with a known key also gets 201, with the request_id and status stored the first
    // time. A retried upload therefore yields the same request_id, not a second request.
    replyJson(response, 201, {{"request_id", stored.requestId}, {"status", stored.status}});
}

void ServiceRequestApi::history(const httplib::Request& request,
                                httplib::Response& response) const {
    const Client client = auth_.byToken(request);
    // Trimmed before both the empty check and the exact comparison with the registered phone.
    const std::string phone = trimmed(request.get_param_value("phone"));
    if (phone.empty()) {
        throw HttpError(422, "\"phone\" is required");
    }
    // A client sees only the requests of the phone it registered with.
    if (phone != client.details.phone) {
        throw HttpError(403, "phone does not belong to this client");
    }
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const ServiceRequest& stored : store_.serviceRequestsByPhone(phone)) {
        entries.push_back(historyEntry(stored));
    }
    replyJson(response, 200, entries);
}

}  // namespace orvek::devserver
