#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <optional>

#include "platform/environment.h"
#include "platform/process_launcher.h"
#include "remote/rustdesk_readiness.h"

namespace orvek {

struct RustDeskLimits {
    // One --get-id run: its exit and all of both outputs.
    std::chrono::milliseconds liveIdLimit{5'000};
    // Reaping the agent after it was killed.
    std::chrono::milliseconds exitAfterKillLimit{2'000};
};

// Finds the installed RustDesk agent and its ID: from the agent itself
// (--get-id), else from the readiness file that the company's setup writes.
// Nothing is cached; every call asks again. No call fails: a source that
// fails gives none.
class RustDeskAgent {
public:
    // More output than this from --get-id is no answer.
    static constexpr qsizetype kMaxOutputBytes = 64 * 1024;
    // A larger readiness file is not read.
    static constexpr qint64 kMaxReadinessFileBytes = 1024 * 1024;

    // The launcher and the environment must outlive the agent.
    RustDeskAgent(ProcessLauncher& launcher, const Environment& environment, QString rustDeskHost,
                  RustDeskLimits limits = {});

    // RustDesk\RustDesk.exe under ProgramFiles, else under ProgramFiles(x86).
    std::optional<QString> findInstalledRustDesk() const;
    // ProgramData\ORVEK Service, the company's setup's folder; none when
    // ProgramData is not set or blank. The variable is taken trimmed.
    std::optional<QString> setupFolder() const;
    // rustdesk-ready.json in the setup's folder.
    std::optional<QString> readinessFile() const;

    // The agent's answer to --get-id; without preferred, the installed agent
    // is asked.
    QCoro::Task<std::optional<QString>> readLiveRustDeskId(std::optional<QString> preferred);
    // The readiness file's ID when the file confirms a complete setup.
    QCoro::Task<std::optional<QString>> readManagedRustDeskReadyId() const;
    // The live ID, else the managed one; with serverHasId, only one the server
    // knows (a failure of the check reaches the caller).
    QCoro::Task<std::optional<QString>> readRegisteredRustDeskId(
        std::optional<QString> preferred = std::nullopt, RustDeskServerCheck serverHasId = {});
    // readRegisteredRustDeskId() with none as the empty text.
    QCoro::Task<QString> registeredRustDeskId();

private:
    QCoro::Task<std::optional<QString>> askForId(QString program);
    // A folder variable's value, trimmed; a blank one counts as missing, since it
    // would make the path relative to the drive's root or the working folder.
    std::optional<QString> folder(const QString& variable) const;

    ProcessLauncher& launcher_;
    const Environment& environment_;
    QString rustDeskHost_;
    RustDeskLimits limits_;
};

}  // namespace orvek
