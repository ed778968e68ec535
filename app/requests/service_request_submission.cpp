/*
 * Sends one service request. It first makes sure the app client is registered for the profile, and
 * only then asks the file source for its files. It builds a multipart form from the profile, the
 * request texts and one streamed part per file, and posts it through the backend's JSON call.
 * Failures of that call are mapped to the request's own exception types, and the reply's
 * request_id becomes the number that is shown.
 */
#include "requests/service_request_submission.h"

#include <optional>

#include "backend/service_backend.h"
#include "identity/app_client_registration.h"
#include "platform/json_decode.h"
#include "requests/cut_text.h"

namespace orvek {
namespace {

// The longest request number shown whole: what a server sends may be
// megabytes long.
constexpr qsizetype kLongestShownNumber = 64;

// The four makers are given to callJson in this order: the first receives the unsuccessful
// response and keeps its status, the next two both give ServiceRequestUnreadable, and the last
// gives ServiceRequestNotReached.
ServiceFailures requestFailures() {
    return {
        [](const HttpResponse& response) {
            return std::make_exception_ptr(ServiceRequestRejected{response.status});
        },
        [] { return std::make_exception_ptr(ServiceRequestUnreadable{}); },
        [] { return std::make_exception_ptr(ServiceRequestUnreadable{}); },
        [] { return std::make_exception_ptr(ServiceRequestNotReached{}); },
    };
}

MultipartPart textPart(const char* name, const QString& value) {
    return {QString::fromLatin1(name), value.toUtf8(), std::nullopt, {}};
}

}  // namespace

ServiceRequestSubmission::ServiceRequestSubmission(ServiceBackend& backend,
                                                   AppClientRegistration& registration)
    : backend_(backend), registration_(registration) {
}

QCoro::Task<QString> ServiceRequestSubmission::submit(ClientProfile profile,
                                                      ServiceRequestTexts texts, FileSource files,
                                                      QByteArray idempotencyKey) {
    ServiceBackend& backend = backend_;
    try {
        co_await registration_.ensureAppClientRegistered(profile);
    } catch (const ClientRegistrationFailure& failure) {
        // A registration that never reached the server is reported like a request that never
        // reached it, so callers handle both alike; any other registration failure is rethrown
        // unchanged.
        if (failure.serverNotReached()) {
            throw ServiceRequestNotReached{};
        }
        throw;
    }
    ServiceCall call;
    call.parts = {
        textPart("name", profile.fullName()),
        textPart("company", profile.company),
        textPart("phone", profile.phone),
        textPart("address", texts.address),
        textPart("service_place", texts.place),
        textPart("problem", texts.problem),
        textPart("source", QStringLiteral("Windows")),
    };
    // files() runs only here, after registration has succeeded. Each file becomes an "attachments"
    // part whose content is read from its path while sending, and keepReading can stop it.
    for (ServiceRequestFile& file : files()) {
        call.parts.push_back({QStringLiteral("attachments"),
                              {},
                              file.name,
                              "application/octet-stream",
                              StreamedFile{file.path, std::move(file.keepReading)}});
    }
    // An empty key adds no header at all, so a request sent at once carries none.
    if (!idempotencyKey.isEmpty()) {
        call.headers.append({"Idempotency-Key", idempotencyKey});
    }
    const nlohmann::json reply = co_await backend.callJson(backend.endpoints().serviceRequest,
                                                           std::move(call), requestFailures());
    // A reply that is valid JSON but not an object, such as an array, counts as unreadable.
    if (!reply.is_object()) {
        throw ServiceRequestUnreadable{};
    }
    // A missing or null request_id still counts as success; otherwise the id's JSON text form is
    // cut to kLongestShownNumber characters.
    const auto number = reply.find("request_id");
    co_return number == reply.end() || number->is_null()
        ? QStringLiteral("создана")
        : cutText(jsonTextForm(*number), kLongestShownNumber);
}

}  // namespace orvek
