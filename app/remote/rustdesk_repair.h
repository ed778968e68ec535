#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "platform/environment.h"
#include "platform/process_launcher.h"
#include "platform/task_scope.h"
#include "remote/remote_support_limits.h"
#include "remote/rustdesk_agent.h"

namespace orvek {

// The stage that the repair script names in its output: the bracketed part of
// the first "ORVEK_RUSTDESK_ERROR [stage]" (1 to 100 characters, none of them
// "]", CR or LF); none without such a marker.
std::optional<QString> repairFailureStage(const QString& output);

// Whether sc.exe's answer (output, a line feed, error output) has the state
// line of a running service: a colon, optional blanks and the code 4.
bool serviceQueryShowsRunning(const QString& answer);

// Decides whether the RustDesk agent is ready for remote help, repairs it
// through the company's repair script and starts it.
//
// The application makes one for the whole process: it holds the one repair
// slot that every remote-help page shares, so a page made afresh on every
// visit still sees a repair that an earlier page started.
//
//   empty --repair()--> running --the script's run ends--> empty
//
// A caller stops waiting after RemoteSupportLimits::repairWait; the script
// runs on and the slot stays filled until it ends.
class RustDeskRepair {
public:
    // The last UTF-16 code units kept of each of the script's output streams.
    static constexpr qsizetype kRepairOutputUnits = 8192;
    // A larger readiness file is not read.
    static constexpr qint64 kMaxReadinessFileBytes = 1024 * 1024;

    // All of it must outlive the repair and every run it starts; the repair
    // runs in the task scope.
    struct Services {
        ProcessLauncher& launcher;
        const Environment& environment;
        RustDeskAgent& agent;
        TaskScope& tasks;
    };

    RustDeskRepair(Services services, QString rustDeskHost, RemoteSupportLimits limits = {});
    RustDeskRepair(const RustDeskRepair&) = delete;
    RustDeskRepair& operator=(const RustDeskRepair&) = delete;

    // ProgramData\ORVEK Service\rustdesk-setup.log, "C:\ProgramData" standing
    // in for a ProgramData that is not set. Only shown, never read.
    QString setupLog() const;
    // text, then " Журнал: ", the setup log and a full stop: how every
    // failure of the agent's setup points the customer at the log.
    QString withLog(const QString& text) const;

    // The first reason the agent is not ready, as the message for the
    // customer; none when it is ready. Never fails.
    QCoro::Task<std::optional<QString>> readinessProblem(std::optional<QString> executable);

    // sc.exe query RustDesk reports the service running. Never fails.
    QCoro::Task<bool> isServiceRunning();

    // Runs the repair script and waits for it; throws RemoteSupportFailure
    // when it fails, does not end in time, or another repair still runs.
    QCoro::Task<void> repair();
    bool isRepairRunning() const { return inFlight_ != nullptr; }

    // remote\ConfigureRustDesk.ps1 beside the program. The working folder is
    // not looked at: the script runs elevated, and a file planted there would
    // bring up an administrator prompt that looks like ours.
    std::optional<QString> findRepairScript() const;

    // Starts the agent's window on its own; throws when it cannot be started.
    void launch(const QString& executable);

private:
    struct Run;

    QCoro::Task<void> runRepair();
    QCoro::Task<void> runInSlot(std::shared_ptr<Run> run);

    Services services_;
    QString rustDeskHost_;
    RemoteSupportLimits limits_;
    std::shared_ptr<Run> inFlight_;
};

}  // namespace orvek
