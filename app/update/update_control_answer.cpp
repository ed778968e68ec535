/*
 * Checks that a JSON answer from the update helper belongs to the pending request and turns it
 * into an UpdateProgress. Small lookup helpers read members without throwing. acceptControlAnswer
 * first checks the correlation fields, then stores a well-formed run ticket in the caller's
 * request, then maps the outer control_state and, for queued or running answers, the inner status
 * object to a phase. Every inconsistency ends in UpdateControlFormatFailure through refuse. The
 * caller must pass the same request object to every later call, so that the stored run id carries
 * over.
 */
#include "update/update_control_answer.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "update/update_manifest.h"

namespace orvek {

namespace {

using Json = nlohmann::json;

// Gives null only for an absent member; a member that is present but null still comes back as a
// pointer.
const Json* member(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A member that is missing or null is none.
const Json* presentMember(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value == nullptr || value->is_null() ? nullptr : value;
}

// Gives an empty QString for a missing, null or non-string member, so callers cannot tell empty
// text from absence.
QString textMember(const Json& object, const char* name) {
    const Json* value = member(object, name);
    return value != nullptr && value->is_string()
               ? QString::fromStdString(value->get<std::string>())
               : QString();
}

// Only JSON integers count, so 5.0 gives nullopt. An unsigned value above INT64_MAX, such as 2^63,
// also gives nullopt instead of wrapping in get<qint64>.
std::optional<qint64> integerMember(const Json& object, const char* name) {
    const Json* value = presentMember(object, name);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return value->get<qint64>();
}

[[noreturn]] void refuse(const char* why) {
    throw UpdateControlFormatFailure(why);
}

// "no_update" and "error" both map to failed; acceptControlAnswer tells them apart by setting the
// code to "no_update". An unlisted state gives nullopt, which the caller refuses.
std::optional<UpdatePhase> workerPhase(const std::string& state) {
    static const std::pair<const char*, UpdatePhase> phases[] = {
        {"checking", UpdatePhase::checking},   {"downloading", UpdatePhase::downloading},
        {"verifying", UpdatePhase::verifying}, {"installing", UpdatePhase::installing},
        {"completed", UpdatePhase::completed}, {"deferred", UpdatePhase::deferred},
        {"no_update", UpdatePhase::failed},    {"error", UpdatePhase::failed},
    };
    for (const auto& [name, phase] : phases) {
        if (state == name) {
            return phase;
        }
    }
    return std::nullopt;
}

}  // namespace

QString updateProductName(UpdateProduct) {
    return QStringLiteral("Service");
}

QString updateProductExecutable(UpdateProduct) {
    return QStringLiteral("ORVEK_Service.exe");
}

// Product, expected build and request id are kept; only the ticket pair is replaced.
UpdateControlRequest UpdateControlRequest::withTicket(QString newRunId,
                                                      QString newRequestedUtc) const {
    UpdateControlRequest copy = *this;
    copy.runId = std::move(newRunId);
    copy.requestedUtc = std::move(newRequestedUtc);
    return copy;
}

// The pattern checks only the shape; the ranges are checked afterwards. Day 30 of month 02 matches
// the pattern but fails QDate::isValid. Missing seconds count as 0, and the fraction's digits are
// not range-checked. An offset of +24:00 is refused. \z anchors at the very end, so a trailing
// line feed fails.
bool isZonedDateTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.[0-9]{1,9})?)?(?:[Zz]|[+-]([0-9]{2}):?([0-9]{2}))\z)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const bool hasSeconds = match.capturedLength(6) > 0;
    const bool hasOffset = match.capturedLength(7) > 0;
    return QDate::isValid(number(1), number(2), number(3)) &&
           QTime::isValid(number(4), number(5), hasSeconds ? number(6) : 0) &&
           (!hasOffset || (number(7) <= 23 && number(8) <= 59));
}

// \z rather than $, so "…\n" is refused.
bool isRunId(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{32}\\z"));
    return form.match(text).hasMatch();
}

UpdateProgress acceptControlAnswer(const Json& answer, UpdateControlRequest& current) {
    // The checks compare against this copy. current changes only through the single withTicket
    // assignment below.
    const UpdateControlRequest request = current;
    if (!answer.is_object()) {
        refuse("Uncorrelated update response");
    }
    const Json* protocol = member(answer, "protocol");
    const Json* requestId = member(answer, "request_id");
    const Json* expectedBuild = member(answer, "expected_build");
    const Json* canRetry = member(answer, "can_retry");
    // request_id must match exactly, which is case-sensitive. Any mismatch here refuses the answer
    // before current changes.
    if (protocol == nullptr || !protocol->is_number() || *protocol != 1 || requestId == nullptr ||
        !requestId->is_string() || *requestId != request.requestId.toStdString() ||
        expectedBuild == nullptr || !expectedBuild->is_number() ||
        *expectedBuild != request.expectedBuild || canRetry == nullptr || !canRetry->is_boolean()) {
        refuse("Uncorrelated update response");
    }
    const bool retry = canRetry->get<bool>();
    const QString outerCode = textMember(answer, "error_code");

    const Json* runId = member(answer, "run_id");
    const Json* requestedUtc = member(answer, "requested_utc");
    // A malformed or partial ticket is ignored rather than refused. Once a run is known, a
    // different run id (compared without regard to case) is refused. The same run id replaces the
    // stored ticket with the answer's casing and time.
    if (runId != nullptr && runId->is_string() && requestedUtc != nullptr &&
        requestedUtc->is_string()) {
        const QString run = QString::fromStdString(runId->get<std::string>());
        const QString at = QString::fromStdString(requestedUtc->get<std::string>());
        if (isRunId(run) && isZonedDateTime(at)) {
            if (!request.runId.isEmpty() && request.runId.compare(run, Qt::CaseInsensitive) != 0) {
                refuse("Worker run changed");
            }
            current = request.withTicket(run, at);
        }
    }

    const Json* controlState = member(answer, "control_state");
    const std::string state = controlState != nullptr && controlState->is_string()
                                  ? controlState->get<std::string>()
                                  : std::string();
    // These outcomes ignore status. They carry the outer error_code; "unknown" passes no retry
    // flag.
    if (state == "failed" || state == "cancelled") {
        return UpdateProgress::of(state == "failed" ? UpdatePhase::failed : UpdatePhase::cancelled,
                                  outerCode, retry);
    }
    if (state == "unknown") {
        return UpdateProgress::of(UpdatePhase::uncertain, outerCode);
    }
    // A missing or non-string control_state becomes the empty string and is refused here.
    if (state != "queued" && state != "running") {
        refuse("Unknown control state");
    }

    // A queued or running answer with a missing or null status reports plain queued.
    const Json* status = presentMember(answer, "status");
    if (status == nullptr) {
        return UpdateProgress::of(UpdatePhase::queued);
    }
    const Json* schema = status->is_object() ? member(*status, "schema") : nullptr;
    const Json* appId = status->is_object() ? member(*status, "app_id") : nullptr;
    const Json* statusRun = status->is_object() ? member(*status, "run_id") : nullptr;
    // The status must name the run held in current, not the one in request, so a status that
    // arrives in the same answer that first names the run is accepted.
    if (schema == nullptr || !schema->is_number() || *schema != 1 || appId == nullptr ||
        *appId != "windows_client" || current.runId.isEmpty() || statusRun == nullptr ||
        !statusRun->is_string() || *statusRun != current.runId.toStdString()) {
        refuse("Uncorrelated worker status");
    }

    const std::optional<qint64> targetBuild = integerMember(*status, "target_build");
    // target_build is optional, but when present it must be an integer no lower than
    // expectedBuild. With an expected build of 120, a target of 119 is refused and 121 is
    // accepted.
    if (presentMember(*status, "target_build") != nullptr &&
        (!targetBuild || *targetBuild < request.expectedBuild)) {
        refuse("Wrong target build");
    }

    const Json* workerState = member(*status, "state");
    const std::string worker = workerState != nullptr && workerState->is_string()
                                   ? workerState->get<std::string>()
                                   : std::string();
    const std::optional<UpdatePhase> phase = workerPhase(worker);
    if (!phase) {
        refuse("Unknown worker state");
    }

    // Completed is accepted only with a target_build and an installed_build equal to it.
    if (*phase == UpdatePhase::completed) {
        const Json* installed = member(*status, "installed_build");
        if (!targetBuild || installed == nullptr || !installed->is_number() ||
            *installed != *targetBuild) {
            refuse("Completion has no verified target");
        }
    }

    // Both byte counts are optional. downloaded must be at least 0, and total must lie between 1
    // and kMaxReleaseSize. When both are present, 500 downloaded of 400 total is refused.
    const std::optional<qint64> downloaded = integerMember(*status, "downloaded_bytes");
    const std::optional<qint64> total = integerMember(*status, "total_bytes");
    const bool downloadedValid =
        presentMember(*status, "downloaded_bytes") == nullptr || (downloaded && *downloaded >= 0);
    const bool totalValid = presentMember(*status, "total_bytes") == nullptr ||
                            (total && *total >= 1 && *total <= kMaxReleaseSize);
    if (!downloadedValid || !totalValid || (downloaded && total && *total < *downloaded)) {
        refuse("Invalid progress");
    }

    // Order of precedence: "no_update" first, then a string error_code inside status, then the
    // outer error_code.
    QString code = outerCode;
    if (worker == "no_update") {
        code = QStringLiteral("no_update");
    } else if (const Json* statusCode = member(*status, "error_code");
               statusCode != nullptr && statusCode->is_string()) {
        code = QString::fromStdString(statusCode->get<std::string>());
    }
    return {*phase, code, downloaded, total, retry};
}

}  // namespace orvek
