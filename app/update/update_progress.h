#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvek {

// Where one installation attempt stands, as the update helper reports it.
enum class UpdatePhase {
    idle,
    starting,
    queued,
    checking,
    downloading,
    verifying,
    installing,
    completed,
    deferred,
    failed,
    cancelled,
    uncertain,
};

// The installation's progress as the gate shows it.
struct UpdateProgress {
    UpdatePhase phase = UpdatePhase::idle;
    // A machine code such as "control_unavailable"; empty when there is none.
    QString errorCode;
    std::optional<qint64> downloadedBytes;
    std::optional<qint64> totalBytes;
    // A new attempt may be started from here.
    bool canRetry = false;

    // A progress without byte counts.
    static UpdateProgress of(UpdatePhase phase, QString errorCode = {}, bool canRetry = false) {
        UpdateProgress progress;
        progress.phase = phase;
        progress.errorCode = std::move(errorCode);
        progress.canRetry = canRetry;
        return progress;
    }

    // starting, queued, checking, downloading, verifying or installing.
    bool active() const;
    // Downloaded and total bytes when both are known and the total is at
    // least 1.
    std::optional<double> fraction() const;
    // The customer's text; empty for idle.
    QString text() const;

    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

// The customer's text for an error code of the update helper or the
// controller; codes are compared exactly.
QString updateErrorText(const QString& errorCode);

}  // namespace orvek
