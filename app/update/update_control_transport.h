#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "update/update_control_answer.h"

namespace orvek {

class ChildProcess;
class Environment;
class ProcessLauncher;

// Carries one control request at a time to the privileged update helper and
// brings back its decoded JSON answer. A failed call throws.
//
// A transport may be destroyed while a call it started still runs: the call
// then touches nothing of the transport any more.
class UpdateControlTransport {
public:
    virtual ~UpdateControlTransport() = default;

    virtual QCoro::Task<nlohmann::json> start(UpdateControlRequest request) = 0;
    virtual QCoro::Task<nlohmann::json> status(UpdateControlRequest request) = 0;
    // Every later call fails at once; what still runs is ended.
    virtual void dispose() = 0;
};

// The time limits of one call, with the product's values; tests pass shorter
// ones.
struct UpdateTransportLimits {
    std::chrono::milliseconds start{10'000};
    std::chrono::milliseconds write{5'000};
    std::chrono::milliseconds startExit{180'000};
    std::chrono::milliseconds statusExit{20'000};
};

// A call that failed before or without an answer; the text is never shown.
class UpdateTransportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows PowerShell with the fixed launcher script, which proves that the
// update helper is the one the setup installed (place, owners, write rights,
// digest) before it runs it with the request. The launcher and the
// environment must outlive the transport and every call.
class WindowsUpdateControlTransport final : public UpdateControlTransport {
public:
    static constexpr qsizetype kMaxAnswerBytes = 65536;

    // expectedHelperSha256: the shipped update helper's SHA-256 in hex;
    // executable: the full path of the running client's program.
    WindowsUpdateControlTransport(ProcessLauncher& launcher, const Environment& environment,
                                  QString expectedHelperSha256, QString executable,
                                  UpdateTransportLimits limits = {});
    ~WindowsUpdateControlTransport() override;

    QCoro::Task<nlohmann::json> start(UpdateControlRequest request) override;
    QCoro::Task<nlohmann::json> status(UpdateControlRequest request) override;
    void dispose() override;

    // Processes started and not yet cleaned up.
    int running() const { return static_cast<int>(state_->running.size()); }

    static const QString& launcherScript();
    // The launcher's standard input: Base64 of the input record's UTF-8 JSON
    // and a line feed.
    static QByteArray inputLine(const QString& action, const UpdateControlRequest& request,
                                const QString& executable, const QString& helperSha256);
    // What the launcher answers when the update helper cannot be trusted.
    static nlohmann::json untrustedHelperAnswer(const UpdateControlRequest& request);
    // The running program's full path as the system started it.
    static QString runningExecutable();

private:
    struct State {
        bool disposed = false;
        std::set<ChildProcess*> running;
    };
    struct Call {
        QString action;
        UpdateControlRequest request;
        QString program;
        QByteArray inputLine;
        std::chrono::milliseconds exitLimit;
    };

    QCoro::Task<nlohmann::json> invoke(QString action, UpdateControlRequest request);
    static QCoro::Task<nlohmann::json> run(std::shared_ptr<State> state, ProcessLauncher& launcher,
                                           UpdateTransportLimits limits, Call call);

    ProcessLauncher& launcher_;
    const Environment& environment_;
    QString expectedHelperSha256_;
    QString executable_;
    UpdateTransportLimits limits_;
    std::shared_ptr<State> state_;
};

}  // namespace orvek
