#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "update/update_control_answer.h"
#include "update/update_control_transport.h"
#include "update/update_progress.h"

namespace orvek {

class TaskScope;

// The controller's timers, with the product's values; tests pass shorter ones.
struct UpdateControllerTimings {
    std::chrono::milliseconds pollInterval{2'000};
    std::chrono::milliseconds observationLimit{1'800'000};
};

// Drives the installation of the required update through the update helper
// and turns every answer into the progress the gate shows. An answer that
// does not fit the request makes the state uncertain; from there the
// controller only asks again and never starts a second installation.
//
//   idle / failed|cancelled|deferred with canRetry --start--> starting
//   starting/queued/... --answer--> the answer's phase (poll every 2 s
//                                   while active)
//   any --transport failure or refused answer--> uncertain "control_unavailable"
//   any --observation ends (1800 s)--> uncertain "observation_timeout"
//   uncertain --start or checkStatus--> queued (same request)
//
// Every new attempt, re-query, the observation's end and dispose() raise the
// generation; an answer is applied only in the generation its call began in.
class InAppUpdateController final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using RandomBytes = std::function<QByteArray(qsizetype count)>;

    // Poll calls run in tasks, which must outlive the controller's work.
    // Without a transport every call fails.
    InAppUpdateController(std::unique_ptr<UpdateControlTransport> transport, TaskScope& tasks,
                          UpdateControllerTimings timings = {}, Clock clock = {},
                          RandomBytes randomBytes = {}, QObject* parent = nullptr);
    ~InAppUpdateController() override;

    const UpdateProgress& progress() const { return progress_; }
    // The current attempt; none before the first start.
    const std::optional<UpdateControlRequest>& request() const { return request_; }
    // A status call is due: the next poll waits on its timer. Decided when a
    // call ends, so with no call running this tells whether any follows.
    bool isPollDue() const { return pollTimer_.isActive(); }

    // Begins a new attempt, or asks again about an uncertain one. Never throws.
    QCoro::Task<void> start(qint64 build);
    // Asks the update helper again about the current attempt. Never throws.
    QCoro::Task<void> checkStatus();
    // Stops everything; later answers and timers change nothing.
    void dispose();

    // 32 lower-case hexadecimal digits from 16 secure random bytes.
    static QString newId(const RandomBytes& randomBytes);
    // 2026-12-16T22:41:18.123Z, with three more digits when there are
    // microseconds.
    static QString requestedUtc(std::chrono::system_clock::time_point time);

signals:
    void progressChanged(const orvek::UpdateProgress& progress);

private:
    QCoro::Task<void> call(bool start);
    void accept(const nlohmann::json& answer, const UpdateControlRequest& request);
    void beginObservation();
    void set(UpdateProgress progress);

    std::unique_ptr<UpdateControlTransport> transport_;
    TaskScope& tasks_;
    UpdateControllerTimings timings_;
    Clock clock_;
    RandomBytes randomBytes_;
    UpdateProgress progress_;
    std::optional<UpdateControlRequest> request_;
    QTimer pollTimer_;
    QTimer observationTimer_;
    bool disposed_ = false;
    bool callInFlight_ = false;
    quint64 generation_ = 0;
};

}  // namespace orvek
