/*
 * Serves the dev server's admin routes, which tests use to steer its state: push messages,
 * revocation, RustDesk IDs, planned failures, request and support status, and the clock. Each
 * handler parses the body as a JSON object, reads fields through JsonFields and checks their
 * ranges. It then changes store_, failures_ or clock_ and replies with JSON; any rejection throws
 * HttpError with a status and message. The routes exist only after install has been called on a
 * Router.
 */
#include "admin_api.h"

#include "field_rules.h"
#include "http_error.h"
#include "http_reply.h"
#include "json_fields.h"

namespace orvek::devserver {

void AdminApi::install(Router& router) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    // The state reply joins the store's snapshot with the planned failures, stored under
    // "planned_failures".
    router.get("/admin/state", [this](const Request&, Response& response) { state(response); });
    router.post("/admin/push", [this](const Request& request, Response& response) {
        queuePush(request, response);
    });
    router.post("/admin/revoke",
                [this](const Request& request, Response& response) { revoke(request, response); });
    router.post("/admin/rustdesk", [this](const Request& request, Response& response) {
        markRustDeskId(request, response);
    });
    router.post("/admin/fail", [this](const Request& request, Response& response) {
        planFailure(request, response);
    });
    router.post("/admin/request-status", [this](const Request& request, Response& response) {
        setRequestStatus(request, response);
    });
    router.post("/admin/support-close", [this](const Request& request, Response& response) {
        closeSupport(request, response);
    });
    router.post("/admin/clock", [this](const Request& request, Response& response) {
        advanceClock(request, response);
    });
}

void AdminApi::state(httplib::Response& response) const {
    nlohmann::ordered_json view = store_.snapshot();
    view["planned_failures"] = failures_.snapshot();
    replyJson(response, 200, view);
}

void AdminApi::queuePush(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    PushMessage message;
    // The device ID is trimmed before lookup, so surrounding spaces still find the device.
    message.deviceId = trimmed(fields.optionalText("device_id"));
    message.title = fields.optionalText("title");
    message.body = fields.optionalText("body");
    message.url = fields.optionalText("url");
    // A title or body of only whitespace counts as empty. Either one with text is enough, and url
    // may be left out.
    if (trimmed(message.title).empty() && trimmed(message.body).empty()) {
        throw HttpError(422, "a message needs a title or a body");
    }
    const auto queued = store_.queuePushMessage(message);
    // An empty result means the store knows no such device, so nothing was queued.
    if (!queued) {
        throw HttpError(404, "unknown device");
    }
    replyJson(response, 201, {{"id", queued->id}, {"device_id", queued->deviceId}});
}

void AdminApi::revoke(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    const std::string deviceId = fields.requiredText("device_id");
    // revoked defaults to true, so a body with only device_id revokes, and "revoked": false lifts
    // the revocation.
    const bool revoked = fields.optionalBoolean("revoked", true);
    if (!store_.setDeviceRevoked(deviceId, revoked)) {
        throw HttpError(404, "unknown device");
    }
    replyJson(response, 200, {{"device_id", deviceId}, {"revoked", revoked}});
}

void AdminApi::markRustDeskId(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    const std::string rustDeskId = fields.requiredText("rustdesk_id");
    const bool registered = fields.optionalBoolean("registered", true);
    // The ID must have the shape named in the message. A wrong ID fails with 422 before the store
    // is touched.
    if (!isRustDeskId(rustDeskId)) {
        throw HttpError(422, "\"rustdesk_id\" must be 6 to 12 digits");
    }
    store_.setRustDeskIdRegistered(rustDeskId, registered);
    replyJson(response, 200, {{"rustdesk_id", rustDeskId}, {"registered", registered}});
}

void AdminApi::planFailure(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    const std::string path = fields.requiredText("path");
    const std::string faultName = fields.optionalText("fault");
    // With no fault name, a plain status failure is planned.
    const std::optional<PlannedFailure::Fault> fault =
        PlannedFailure::faultNamed(faultName.empty() ? "status" : faultName);
    if (!fault) {
        throw HttpError(422, "\"fault\" is not one of the known faults");
    }
    // A spoiled reply keeps the endpoint's own status.
    const bool plain = *fault == PlannedFailure::Fault::status;
    // A spoiled fault refuses any "status" key, even one holding null.
    if (!plain && body.contains("status")) {
        throw HttpError(422, "a spoiled reply keeps the endpoint's status");
    }
    // Status is required only for a plain fault. Spoiled faults store 0, and the reply then shows
    // status 0.
    const std::int64_t status = plain ? fields.requiredInteger("status") : 0;
    const std::int64_t count = fields.optionalInteger("count", 1);
    const std::string detail = fields.optionalText("detail");
    // Example: {"path": "/api/push/messages", "status": 503} plans one 503 with slow_ms 30000, and
    // the reply reports remaining 1.
    const std::int64_t slowMs = fields.optionalInteger("slow_ms", 30000);
    if (plain && (status < 400 || status > 599)) {
        throw HttpError(422, "\"status\" must be from 400 to 599");
    }
    // A count of 0 is accepted.
    if (count < 0 || count > 1000000) {
        throw HttpError(422, "\"count\" must be from 0 to 1000000");
    }
    if (slowMs < 1 || slowMs > 600000) {
        throw HttpError(422, "\"slow_ms\" must be from 1 to 600000");
    }
    const PlannedFailure failure{static_cast<int>(status), detail, *fault,
                                 std::chrono::milliseconds(slowMs)};
    // plan returns false when no endpoint has the path, and then nothing is planned.
    if (!failures_.plan(path, failure, static_cast<int>(count))) {
        throw HttpError(422, "no endpoint has the path " + path);
    }
    replyJson(response, 200, {{"path", path}, {"status", status}, {"remaining", count}});
}

void AdminApi::setRequestStatus(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    const std::int64_t requestId = fields.requiredInteger("request_id");
    const std::string status = fields.requiredText("status");
    // The status text goes to the store as given. A false return means the store knows no such
    // request ID.
    if (!store_.setServiceRequestStatus(requestId, status)) {
        throw HttpError(404, "unknown request");
    }
    replyJson(response, 200, {{"request_id", requestId}, {"status", status}});
}

void AdminApi::closeSupport(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const JsonFields fields(body);
    const std::int64_t sessionId = fields.requiredInteger("session_id");
    // A false return means the store knows no such session ID.
    if (!store_.closeSupportSession(sessionId)) {
        throw HttpError(404, "unknown session");
    }
    replyJson(response, 200, {{"session_id", sessionId}, {"status", "closed"}});
}

void AdminApi::advanceClock(const httplib::Request& request, httplib::Response& response) {
    const nlohmann::json body = parseJsonObject(request.body);
    const std::int64_t seconds = JsonFields(body).requiredInteger("advance_seconds");
    // Forward only, and by at most a day at a time.
    if (seconds < 0 || seconds > 86400) {
        throw HttpError(422, "\"advance_seconds\" must be 0 to 86400");
    }
    // The reply carries the value clock_.advance returns, not the step that was sent.
    const std::chrono::seconds total = clock_.advance(std::chrono::seconds(seconds));
    replyJson(response, 200, {{"advanced_seconds", total.count()}});
}

}  // namespace orvek::devserver
