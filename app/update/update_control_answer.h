#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "update/update_progress.h"

namespace orvek {

// The products the update helper installs; this client updates itself only.
enum class UpdateProduct { service };

// "Service": the product's name in the update helper's protocol.
QString updateProductName(UpdateProduct product);
// "ORVEK_Service.exe"
QString updateProductExecutable(UpdateProduct product);

// One installation attempt as the client names it to the update helper.
struct UpdateControlRequest {
    UpdateProduct product = UpdateProduct::service;
    qint64 expectedBuild = 0;
    // 32 lower-case hexadecimal digits, made by the client.
    QString requestId;
    // Ours until the update helper names its run; then the helper's own.
    QString requestedUtc;
    // Empty until the update helper has named its run.
    QString runId;

    UpdateControlRequest withTicket(QString runId, QString requestedUtc) const;

    friend bool operator==(const UpdateControlRequest&, const UpdateControlRequest&) = default;
};

// An answer that does not belong to the request, or does not make sense.
// The text is never shown.
class UpdateControlFormatFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ISO 8601 date and time with a zone (Z or an offset), so that it names one
// instant; also in the RFC 3339 forms that PowerShell's helpers write, with a
// space for the "T" and either letter in lower case ("2026-12-16 22:41:18Z").
bool isZonedDateTime(const QString& text);

// 32 hexadecimal digits, either case.
bool isRunId(const QString& text);

// Reads the update helper's answer to a call made with current. A valid run
// ticket in it is stored in current before anything else is judged, as a
// later status call must name that run even when the rest is refused. Gives
// the progress the answer reports; throws UpdateControlFormatFailure when it
// is not an answer to this request or does not make sense.
UpdateProgress acceptControlAnswer(const nlohmann::json& answer, UpdateControlRequest& current);

}  // namespace orvek
