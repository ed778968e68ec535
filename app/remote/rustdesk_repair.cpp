/*
 * Decides whether the RustDesk agent is ready, runs the repair script through PowerShell and
 * starts the agent's window. readinessProblem checks, in order, the executable, the service
 * through isServiceRunning (sc.exe query), and the readiness file through
 * rustDeskConfigurationProblem. repair() puts a new Run into inFlight_, starts runInSlot in the
 * task scope and waits on the Run's ChangeWait. runInSlot awaits runRepair, keeps its exception,
 * marks the Run done, empties the slot and wakes the waiter. Customer-facing failures of the
 * repair append the log path through withLog.
 */
#include "remote/rustdesk_repair.h"

#include <QRegularExpression>
#include <stdexcept>

#include "platform/change_wait.h"
#include "platform/child_run.h"
#include "platform/json_decode.h"
#include "platform/powershell_arguments.h"
#include "platform/small_file.h"
#include "platform/text_tail_collector.h"
#include "platform/windows_path.h"
#include "remote/remote_support_failure.h"

namespace orvek {

namespace {

// sc.exe's answer is short; anything beyond this is not its answer.
constexpr qsizetype kServiceAnswerUnits = 64 * 1024;

}  // namespace

// One run of the repair script. Only the caller that started it waits for it.
struct RustDeskRepair::Run {
    // Set only by runInSlot, before finished is notified, so a waiter that wakes on the
    // notification finds it true.
    bool done = false;
    // Whatever runRepair threw; repair() rethrows it when the run ends before the caller's
    // deadline.
    std::exception_ptr failure;
    ChangeWait finished;
};

std::optional<QString> repairFailureStage(const QString& output) {
    // Only the first marker counts. For example, "ORVEK_RUSTDESK_ERROR [firewall]" gives firewall,
    // while an empty bracket does not match at all.
    static const QRegularExpression marker(
        QStringLiteral(R"(ORVEK_RUSTDESK_ERROR \[([^\]\r\n]{1,100})\])"));
    const QRegularExpressionMatch match = marker.match(output);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

bool serviceQueryShowsRunning(const QString& answer) {
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    // Lines are matched one at a time, so $ is each line's end. "STATE : 4  RUNNING" matches,
    // while ": 40" does not, because 4 must be followed by a blank or the line's end.
    static const QRegularExpression running(QStringLiteral(R"(:\s*4(?:\s|$))"));
    for (const QString& line : answer.split(lineBreak)) {
        if (running.match(line).hasMatch()) {
            return true;
        }
    }
    return false;
}

RustDeskRepair::RustDeskRepair(Services services, QString rustDeskHost, RemoteSupportLimits limits)
    : services_(services), rustDeskHost_(std::move(rustDeskHost)), limits_(limits) {
}

QString RustDeskRepair::setupLog() const {
    // Found the same way as the readiness file it is shown beside.
    const QString folder =
        services_.agent.setupFolder().value_or(QStringLiteral("C:\\ProgramData\\ORVEK Service"));
    return joinWindowsPath(folder, QStringLiteral("rustdesk-setup.log"));
}

QString RustDeskRepair::withLog(const QString& text) const {
    return text + QStringLiteral(" Журнал: ") + setupLog() + u'.';
}

QCoro::Task<std::optional<QString>> RustDeskRepair::readinessProblem(
    std::optional<QString> executable) {
    if (!executable) {
        co_return QStringLiteral(
            "Файл RustDesk.exe не найден: модуль удалённой помощи не установлен.");
    }
    // The checks run in a fixed order and the first failure is returned, so a stopped service
    // hides any problem in the readiness file.
    const bool serviceRunning = co_await isServiceRunning();
    if (!serviceRunning) {
        co_return QStringLiteral("Системная служба RustDesk отсутствует или не запущена.");
    }
    const std::optional<QString> file = services_.agent.readinessFile();
    if (!file) {
        co_return QStringLiteral("Windows не предоставила путь ProgramData для проверки RustDesk.");
    }
    // Only a missing file gets its own message. Any other outcome except read leaves value empty
    // and falls through to the unreadable message, as JSON that fails to decode does.
    const SmallFileRead read = readSmallFileWithOutcome(*file, kMaxReadinessFileBytes);
    if (read.outcome == SmallFileRead::Outcome::missing) {
        co_return QStringLiteral(
            "Нет подтверждения завершённой настройки RustDesk (rustdesk-ready.json).");
    }
    std::optional<nlohmann::json> value;
    if (read.outcome == SmallFileRead::Outcome::read) {
        value = decodeJson(read.bytes);
    }
    if (!value) {
        co_return QStringLiteral(
            "Не удалось прочитать подтверждение настройки RustDesk. Проверьте доступ к папке "
            "ProgramData\\ORVEK Service.");
    }
    co_return rustDeskConfigurationProblem(*value, rustDeskHost_);
}

QCoro::Task<bool> RustDeskRepair::isServiceRunning() {
    try {
        const QString program = joinWindowsPath(windowsFolder(services_.environment),
                                                QStringLiteral("System32\\sc.exe"));
        auto output =
            std::make_shared<TextTailCollector>(QStringConverter::System, kServiceAnswerUnits);
        auto errors =
            std::make_shared<TextTailCollector>(QStringConverter::System, kServiceAnswerUnits);
        // Named: g++ 12 destroys some temporaries of a co_await expression twice.
        const std::shared_ptr<OutputCollector> outputSink = output;
        const std::shared_ptr<OutputCollector> errorSink = errors;
        const QStringList arguments{QStringLiteral("query"), QStringLiteral("RustDesk")};
        const QDeadlineTimer deadline(limits_.serviceQuery);
        const ChildRun run =
            co_await runCollectingOutput(services_.launcher, program, arguments, outputSink,
                                         errorSink, deadline, limits_.exitAfterKill);
        // A missing exit code also counts as not running, since an empty optional compares unequal
        // to 0.
        if (run.exitCode != 0) {
            co_return false;
        }
        // The line feed keeps the last line of output apart from the first line of error output,
        // so neither joins the other into a false match.
        co_return serviceQueryShowsRunning(output->text() + u'\n' + errors->text());
    } catch (...) {
        co_return false;
    }
}

std::optional<QString> RustDeskRepair::findRepairScript() const {
    const QString script = joinWindowsPath(services_.environment.programFolder(),
                                           QStringLiteral("remote\\ConfigureRustDesk.ps1"));
    if (!isRegularFile(script)) {
        return std::nullopt;
    }
    return script;
}

QCoro::Task<void> RustDeskRepair::repair() {
    // The check comes before the slot is filled, so only the caller that filled it waits on its
    // Run; any other caller gets this failure when it awaits.
    if (inFlight_) {
        throw RemoteSupportFailure(
            withLog(QStringLiteral("Восстановление RustDesk ещё выполняется. Дождитесь завершения "
                                   "и повторите проверку.")));
    }
    auto run = std::make_shared<Run>();
    inFlight_ = run;
    // In the task scope, not here: the run goes on when this caller gives up.
    services_.tasks.start(runInSlot(run));
    // repairWait is 600,000 ms by default, the 10 minutes named in the timeout message.
    const QDeadlineTimer deadline(limits_.repairWait);
    while (!run->done) {
        // A false result means the deadline passed without a change, which ends the wait with done
        // still false.
        const bool changed = co_await run->finished.next(deadline);
        if (!changed) {
            break;
        }
    }
    // A caller that gives up leaves inFlight_ filled, so every later repair() fails until
    // runInSlot empties the slot.
    if (!run->done) {
        throw RemoteSupportFailure(withLog(QStringLiteral(
            "Восстановление RustDesk не подтвердило завершение за 10 минут. Установка может "
            "продолжаться; дождитесь её завершения.")));
    }
    if (run->failure) {
        std::rethrow_exception(run->failure);
    }
}

QCoro::Task<void> RustDeskRepair::runInSlot(std::shared_ptr<Run> run) {
    try {
        co_await runRepair();
    } catch (...) {
        run->failure = std::current_exception();
    }
    // done is set and the slot emptied before notify, so the woken caller sees the finished state
    // and a new repair can start right away.
    run->done = true;
    // The pointers are compared first so that a run empties the slot only while the slot still
    // holds that run.
    if (inFlight_ == run) {
        inFlight_.reset();
    }
    run->finished.notify();
}

QCoro::Task<void> RustDeskRepair::runRepair() {
    const std::optional<QString> script = findRepairScript();
    if (!script) {
        throw RemoteSupportFailure(QStringLiteral(
            "В ORVEK Service отсутствует файл восстановления RustDesk. Установите актуальный "
            "ORVEK Service поверх текущей версии."));
    }
    // The failure is thrown after the try, not inside it, so catch(...) cannot swallow the
    // script's own failure and replace it with the PowerShell message.
    std::optional<RemoteSupportFailure> failure;
    try {
        const QString program =
            joinWindowsPath(windowsFolder(services_.environment),
                            QStringLiteral("System32\\WindowsPowerShell\\v1.0\\powershell.exe"));
        const QStringList arguments =
            PowerShellArguments().hiddenWindow().bypassExecutionPolicy().file(*script);
        auto output =
            std::make_shared<TextTailCollector>(QStringConverter::Utf8, kRepairOutputUnits);
        auto errors =
            std::make_shared<TextTailCollector>(QStringConverter::Utf8, kRepairOutputUnits);
        const std::shared_ptr<OutputCollector> outputSink = output;
        const std::shared_ptr<OutputCollector> errorSink = errors;
        // No limit of its own: the customer may take long over Windows'
        // prompt, and a caller that stops waiting leaves it running.
        const QDeadlineTimer deadline(QDeadlineTimer::Forever);
        const ChildRun run =
            co_await runCollectingOutput(services_.launcher, program, arguments, outputSink,
                                         errorSink, deadline, limits_.exitAfterKill);
        // A run without an exit code throws a runtime_error. The catch below turns it into the
        // PowerShell failure.
        if (!run.exitCode) {
            throw std::runtime_error("repair script did not run to an exit");
        }
        if (*run.exitCode == 0) {
            co_return;
        }
        // For exit code 1 with "ORVEK_RUSTDESK_ERROR [service]" in either stream, the text reads
        // "(код 1, этап: service)", followed by the advice and the log path.
        QString text = QStringLiteral("Windows не завершила восстановление RustDesk (код ") +
                       QString::number(*run.exitCode);
        if (const std::optional<QString> stage =
                repairFailureStage(output->text() + u'\n' + errors->text())) {
            text += QStringLiteral(", этап: ") + *stage;
        }
        text += QStringLiteral("). Если запрос прав был отменён, повторите и подтвердите его.");
        failure.emplace(withLog(text));
    } catch (...) {
        failure.emplace(
            withLog(QStringLiteral("Не удалось запустить восстановление RustDesk через Windows "
                                   "PowerShell. Проверьте разрешение запуска PowerShell.")));
    }
    throw *failure;
}

void RustDeskRepair::launch(const QString& executable) {
    // The agent starts with no arguments. A false result from the launcher becomes a plain
    // runtime_error, not a RemoteSupportFailure.
    if (!services_.launcher.startDetached(executable, {})) {
        throw std::runtime_error("RustDesk could not be started");
    }
}

}  // namespace orvek
