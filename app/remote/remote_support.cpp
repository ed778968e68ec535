/*
 * Runs the remote help flows as coroutines. requestSupport and openRustDesk wrap runRequest and
 * runOpen and turn every exception into a message on the view. runRequest first checks the
 * RustDesk install and repairs it once if needed, then probes the ID port, registers the client
 * without an ID and launches the agent. It then polls until the server confirms the agent's ID,
 * probes the relay port, registers again with that ID and sends the request. Waits between polls
 * go through pause(), which records each ChangeWait in pauses_ so that close() can wake them all
 * and make them throw Cancelled.
 */
#include "remote/remote_support.h"

#include <functional>
#include <stdexcept>

#include "identity/windows_user_name.h"
#include "platform/cancelled.h"
#include "platform/change_wait.h"
#include "platform/json_decode.h"
#include "remote/remote_support_failure.h"

namespace orvek {

namespace {

const QString kUnavailable = QStringLiteral("Сервис удалённой помощи временно недоступен.");

QString portText(quint16 port) {
    return QString::number(port);
}

}  // namespace

// What the attempts of one wait have seen of the server.
struct RemoteSupport::WaitProgress {
    // attempted is set as a server check begins and answered only after one returns; together they
    // tell the wait that the server was asked but never once answered.
    bool attempted = false;
    bool answered = false;
};

RemoteSupport::RemoteSupport(Services services, RustDeskServerAddress server,
                             RemoteSupportLimits limits)
    : services_(services), server_(std::move(server)), limits_(limits) {
}

QCoro::Task<void> RemoteSupport::requestSupport(ClientProfile profile, RemoteSupportView view) {
    try {
        co_await runRequest(std::move(profile), view);
    } catch (const RemoteSupportFailure& failure) {
        // The two failure types carry their own message; anything else, including a Cancelled from
        // pause(), shows kUnavailable.
        view.show(failure.message(), false);
    } catch (const ClientRegistrationFailure& failure) {
        view.show(failure.message(), false);
    } catch (...) {
        view.show(kUnavailable, false);
    }
}

// Every argument of a co_await is a named variable: g++ 12 destroys some
// temporaries of a co_await expression twice.
QCoro::Task<void> RemoteSupport::runRequest(ClientProfile profile, RemoteSupportView view) {
    RustDeskAgent& agent = services_.agent;
    RustDeskRepair& repair = services_.repair;
    AppClientRegistration& registration = services_.registration;
    std::optional<QString> executable = agent.findInstalledRustDesk();
    std::optional<QString> problem = co_await repair.readinessProblem(executable);
    bool repaired = false;
    // A reported problem gets exactly one repair, then a fresh lookup and check; repaired also
    // selects the longer registration wait below.
    if (problem) {
        view.show(*problem + QStringLiteral(" Восстанавливаем модуль. Подтвердите запрос Windows."),
                  true);
        co_await repair.repair();
        executable = agent.findInstalledRustDesk();
        problem = co_await repair.readinessProblem(executable);
        repaired = true;
    }
    // A problem or a missing executable that survives the repair ends the request; the problem
    // text, or an empty one, goes through withLog.
    if (problem || !executable) {
        throw RemoteSupportFailure(services_.repair.withLog(problem.value_or(QString())));
    }
    const QString program = *executable;
    // The ID port is checked before registering or launching, so a blocked network is reported
    // without starting the agent.
    const bool idServerReached = co_await canReachRustDeskPort(server_.idPort);
    if (!idServerReached) {
        throw RemoteSupportFailure(
            QStringLiteral("RustDesk установлен, но нет связи с сервером удалённой помощи ORVEK ") +
            server_.host + u':' + portText(server_.idPort) +
            QStringLiteral(
                ". Проверьте интернет и разрешение исходящего подключения в защитном экране."));
    }
    // The first registration carries no ID; the ID is attached only after the server has confirmed
    // it.
    const RegistrationOptions withoutId{.resolveRustDeskId = false, .rustDeskId = {}};
    co_await registration.ensureAppClientRegistered(profile, withoutId);
    repair.launch(program);
    view.show(QStringLiteral("Проверяем регистрацию удалённого рабочего места..."), true);
    const std::chrono::milliseconds limit =
        repaired ? limits_.registrationWaitAfterRepair : limits_.registrationWait;
    const std::optional<QString> id = co_await waitForRustDeskRegistration(program, limit);
    // No confirmed ID in time: if the agent still reports an ID of its own, only the server's
    // confirmation is missing, which gets its own message; otherwise the agent gave no usable ID.
    if (!id || id->isEmpty()) {
        const std::optional<QString> preferred = program;
        const std::optional<QString> ownId = co_await agent.readRegisteredRustDeskId(preferred);
        if (ownId) {
            throw RemoteSupportFailure(
                QStringLiteral("RustDesk имеет ID ") + *ownId +
                QStringLiteral(", но сервер ORVEK ещё не подтвердил его регистрацию. Проверьте "
                               "сеть, защитный экран или антивирус и повторите попытку."));
        }
        throw RemoteSupportFailure(services_.repair.withLog(
            QStringLiteral("Служба RustDesk запущена, но не предоставила корректный ID.")));
    }
    const bool relayReached = co_await canReachRustDeskPort(server_.relayPort);
    if (!relayReached) {
        throw RemoteSupportFailure(
            QStringLiteral("ID зарегистрирован, но сеть блокирует ретранслятор ORVEK ") +
            server_.host + u':' + portText(server_.relayPort) +
            QStringLiteral(". Разрешите исходящее подключение в защитном экране."));
    }
    // The page was closed during the wait, so the request is not sent and nothing is registered
    // with the ID.
    if (!view.isShown()) {
        co_return;
    }
    const QString confirmedId = *id;
    const RegistrationOptions withId{.resolveRustDeskId = true, .rustDeskId = confirmedId};
    co_await registration.ensureAppClientRegistered(profile, withId);
    co_await sendSupportRequest(profile, confirmedId, view);
}

QCoro::Task<void> RemoteSupport::sendSupportRequest(ClientProfile profile, QString id,
                                                    RemoteSupportView view) {
    const int sessionId = co_await services_.identity.windowsSessionId();
    const auto field = [](const char* name, const QString& value) {
        return MultipartPart{QString::fromLatin1(name), value.toUtf8(), std::nullopt, {}};
    };
    ServiceCall call;
    call.parts = {
        field("phone", profile.phone),
        field("first_name", profile.firstName),
        field("last_name", profile.lastName),
        field("company", profile.company),
        field("rustdesk_id", id),
        field("computer_name", services_.environment.hostName().trimmed()),
        field("windows_user", windowsUserName(services_.environment)),
        field("windows_session_id", QString::number(sessionId)),
    };
    ServiceBackend& backend = services_.backend;
    const HttpResponse reply =
        co_await backend.callResponse(backend.endpoints().supportRequest, std::move(call));
    const std::optional<nlohmann::json> body = decodeJson(reply.body);
    const bool decoded = body && body->is_object();
    // A 2xx reply must be a JSON object, or the runtime_error ends up as kUnavailable; is_existing
    // counts only as the JSON boolean true. Any other status shows the server's detail when it is
    // not blank.
    if (reply.status >= 200 && reply.status <= 299) {
        if (!decoded) {
            throw std::runtime_error("support request reply is not a JSON object");
        }
        const auto existing = body->find("is_existing");
        const bool isExisting =
            existing != body->end() && existing->is_boolean() && existing->get<bool>();
        const QString number = jsonMemberTextForm(*body, "session_id");
        view.show(isExisting ? QStringLiteral("У вас уже есть ожидающее подключение. Мы обновили "
                                              "данные удалённой помощи, оставьте окно открытым. "
                                              "Номер подключения: ") +
                                   number + u'.'
                             : QStringLiteral("Запрос отправлен. Оставьте окно удалённой помощи "
                                              "открытым. Номер подключения: ") +
                                   number + u'.',
                  true);
        co_return;
    }
    const QString detail = decoded ? jsonMemberTextForm(*body, "detail") : QString();
    view.show(detail.trimmed().isEmpty()
                  ? QStringLiteral("Не удалось отправить запрос на подключение.")
                  : detail,
              false);
}

QCoro::Task<std::optional<QString>> RemoteSupport::waitForRustDeskRegistration(
    QString executable, std::chrono::milliseconds limit) {
    // The deadline is fixed before the first attempt; an attempt started before it expires runs to
    // its end.
    const QDeadlineTimer deadline(limit);
    auto progress = std::make_shared<WaitProgress>();
    do {
        try {
            // The check the agent calls with a candidate ID is bound to the shared progress, so
            // what the attempts see adds up across the loop.
            RustDeskServerCheck check =
                std::bind_front(&RemoteSupport::checkOnServer, this, progress);
            const std::optional<QString> preferred = executable;
            const std::optional<QString> id =
                co_await services_.agent.readRegisteredRustDeskId(preferred, std::move(check));
            if (id) {
                co_return id;
            }
        } catch (const RemoteSupportFailure&) {
            // A RemoteSupportFailure is a refusal, so retrying would not help and the wait ends;
            // every other error falls through to the pause.
            throw;
        } catch (...) {
            // A time-out or an unreadable reply: the next attempt may fare better.
        }
        // With a 2-second pause, attempts start about 2 seconds after the previous one ends, and
        // there is no pause once the deadline has passed. A pause can throw Cancelled after
        // close(), and that ends the wait.
        if (!deadline.hasExpired()) {
            const std::chrono::milliseconds length = limits_.registrationPause;
            co_await pause(length);
        }
    } while (!deadline.hasExpired());
    // Checks were started but none returned, so the server, not the agent, is at fault. Otherwise
    // nullopt lets runRequest read the agent's own ID.
    if (progress->attempted && !progress->answered) {
        throw RemoteSupportFailure(QStringLiteral(
            "RustDesk установлен, но сервер проверки ORVEK не отвечает. Проверьте интернет и "
            "повторите попытку. Переустановка модуля для этой сетевой ошибки не требуется."));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> RemoteSupport::checkOnServer(std::shared_ptr<WaitProgress> progress, QString id) {
    // attempted is set before the await and answered only after it, so a check that throws leaves
    // answered unchanged.
    progress->attempted = true;
    const bool registered = co_await serverHasRustDeskId(id);
    progress->answered = true;
    co_return registered;
}

QCoro::Task<bool> RemoteSupport::serverHasRustDeskId(QString id) {
    ServiceBackend& backend = services_.backend;
    ServiceCall call;
    call.query.append(id);
    const HttpResponse reply =
        co_await backend.callResponse(backend.endpoints().rustDeskReady, std::move(call));
    // Only 200 is an answer. 401, 403, 5xx and every other status become RemoteSupportFailure,
    // which the wait does not retry; an unreadable 200 body is a plain runtime_error.
    if (reply.status == 200) {
        const std::optional<nlohmann::json> body = decodeJson(reply.body);
        if (!body || !body->is_object()) {
            throw std::runtime_error("ID confirmation reply is not a JSON object");
        }
        const auto registered = body->find("registered");
        // A missing registered member, or one that is not a boolean, counts as not registered.
        co_return registered != body->end() && registered->is_boolean() && registered->get<bool>();
    }
    if (reply.status == 401 || reply.status == 403) {
        throw RemoteSupportFailure(
            QStringLiteral("Не удалось подтвердить регистрацию приложения. Перезапустите ORVEK "
                           "Service и повторите попытку."));
    }
    if (reply.status >= 500) {
        throw RemoteSupportFailure(
            QStringLiteral("Сервер проверки удалённой помощи временно недоступен. Повторите "
                           "попытку немного позже."));
    }
    throw RemoteSupportFailure(QStringLiteral("Сервер проверки удалённой помощи вернул ошибку ") +
                               QString::number(reply.status) +
                               QStringLiteral(". Повторите попытку позже."));
}

QCoro::Task<bool> RemoteSupport::canReachRustDeskPort(quint16 port) {
    try {
        const QString host = server_.host;
        // The deadline bounds this one connection attempt; any exception from the probe counts as
        // unreachable.
        const QDeadlineTimer deadline(limits_.portConnect);
        const bool reached = co_await services_.probe.canConnect(host, port, deadline);
        co_return reached;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> RemoteSupport::openRustDesk(RemoteSupportView view) {
    try {
        co_await runOpen(view);
    } catch (const RemoteSupportFailure& failure) {
        view.show(failure.message(), false);
    } catch (...) {
        view.show(services_.repair.withLog(QStringLiteral("Windows не смогла запустить RustDesk.")),
                  false);
    }
}

QCoro::Task<void> RemoteSupport::runOpen(RemoteSupportView view) {
    RustDeskAgent& agent = services_.agent;
    RustDeskRepair& repair = services_.repair;
    std::optional<QString> executable = agent.findInstalledRustDesk();
    std::optional<QString> problem = co_await repair.readinessProblem(executable);
    // The same one-shot repair as in runRequest, with no registration or server checks afterwards.
    if (problem) {
        view.show(*problem + QStringLiteral(" Подтвердите запрос Windows для восстановления."),
                  true);
        co_await repair.repair();
        executable = agent.findInstalledRustDesk();
        problem = co_await repair.readinessProblem(executable);
    }
    if (problem || !executable) {
        throw RemoteSupportFailure(services_.repair.withLog(problem.value_or(QString())));
    }
    repair.launch(*executable);
    view.show(QStringLiteral("Модуль удалённой помощи открыт."), true);
}

QCoro::Task<void> RemoteSupport::pause(std::chrono::milliseconds length) {
    // Checked before waiting, so a pause started after close() fails at once instead of lasting
    // its full length.
    if (closed_) {
        throw Cancelled();
    }
    ChangeWait wait;
    // The local wait is listed only while it is awaited, so close() notifies only the waits still
    // in progress.
    pauses_.insert(&wait);
    co_await wait.next(QDeadlineTimer(length));
    pauses_.erase(&wait);
    // Checked again after waking: a notify from close() ends the wait early, and this turns it
    // into Cancelled rather than another attempt.
    if (closed_) {
        throw Cancelled();
    }
}

void RemoteSupport::close() {
    // Set before notifying, so a pause that starts afterwards throws at once.
    closed_ = true;
    for (ChangeWait* wait : pauses_) {
        wait->notify();
    }
}

}  // namespace orvek
