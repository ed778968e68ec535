/*
 * Sends the device registration to the server and turns every outcome other than a confirmed reply
 * into a WindowsRegistrationFailure with a customer message. A refused reply is mapped first by
 * its detail text, then by its status code. Timeouts, an unreachable server and any other
 * exception get fixed texts.
 */
#include "identity/windows_registration.h"

#include "platform/json_decode.h"

namespace orvek {

namespace {

const QString kNotConfirmed =
    QStringLiteral("Сервер не подтвердил регистрацию ORVEK Service. Повторите попытку.");
const QString kTimedOut = QStringLiteral(
    "Сервер не ответил при регистрации компьютера. Проверьте интернет и повторите попытку.");
const QString kUnreachable = QStringLiteral(
    "Не удалось связаться с сервером регистрации ORVEK. Проверьте интернет и повторите попытку.");

std::exception_ptr failure(const QString& message) {
    return std::make_exception_ptr(WindowsRegistrationFailure(message));
}

// The reply's "detail" as text, trimmed and in lower case; empty when the
// body is not a JSON object with one. A structured detail counts by its
// compact JSON text, so a reason nested in it is still found.
QString detailOf(const QByteArray& body) {
    // A body that is not a JSON object, such as an HTML error page, yields an empty detail, so the
    // status alone decides.
    const std::optional<nlohmann::json> value = decodeJson(body);
    if (!value || !value->is_object()) {
        return {};
    }
    return jsonMemberTextForm(*value, "detail").trimmed().toLower();
}

bool isConfirmed(const nlohmann::json& reply) {
    if (!reply.is_object()) {
        return false;
    }
    const auto ok = reply.find("ok");
    // Only the JSON boolean true counts: "ok": 1 or "ok": "true" compare unequal, and the reply is
    // treated as unconfirmed.
    return ok != reply.end() && *ok == true;
}

}  // namespace

QString windowsRegistrationFailureMessage(const HttpResponse& response) {
    const QString detail = detailOf(response.body);
    const int status = response.status;
    // The exact revoked detail is checked before any status, so a 403 carrying it shows the
    // revoked text, not the code.
    if (detail == QStringLiteral("windows client registration is revoked")) {
        return QStringLiteral(
            "Регистрация ORVEK Service на этом компьютере отозвана. Обратитесь в ORVEK для "
            "восстановления доступа.");
    }
    // Substring checks: any detail containing either phrase, including one inside structured JSON,
    // gives the mismatch text.
    if (detail.contains(QStringLiteral("context mismatch")) ||
        detail.contains(QStringLiteral("session mismatch"))) {
        return QStringLiteral(
            "Защищённая регистрация относится к другому компьютеру или пользователю Windows. "
            "Обратитесь в ORVEK для восстановления доступа.");
    }
    // Status rules apply only when no detail matched; a 429 with an empty body gives the
    // too-many-attempts text.
    if (status == 401 || status == 403) {
        return QStringLiteral(
                   "Сервер не подтвердил защищённую регистрацию этого компьютера (код %1). "
                   "Обратитесь в ORVEK.")
            .arg(status);
    }
    if (status == 400 || status == 422) {
        return QStringLiteral(
            "Сервер не принял данные профиля. Проверьте телефон, имя, фамилию и компанию.");
    }
    if (status == 429) {
        return QStringLiteral("Слишком много попыток регистрации. Подождите немного и повторите.");
    }
    // Any other status under 500 shows its code, such as 404; 500 and above are treated as
    // temporary server trouble.
    if (status < 500) {
        return QStringLiteral(
                   "Не удалось зарегистрировать ORVEK Service (код %1). Повторите попытку.")
            .arg(status);
    }
    return QStringLiteral(
        "Сервер ORVEK временно не может зарегистрировать приложение. Повторите попытку позже.");
}

QCoro::Task<nlohmann::json> registerWindowsDevice(ServiceBackend& backend, QString clientToken,
                                                  nlohmann::ordered_json body) {
    // Assigned after the caller's fields in the ordered JSON, so client_token is serialised last.
    body["client_token"] = clientToken.toStdString();
    ServiceCall call;
    // A text that is not valid UTF-8 cannot come from QString; replacing is
    // only the last line of defence against a throw here.
    call.json = QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    // The first handler maps a server reply to its message; of the three handlers without a reply,
    // only the last marks the failure as the server not being reached.
    ServiceFailures failures{
        [](const HttpResponse& response) {
            return failure(windowsRegistrationFailureMessage(response));
        },
        [] { return failure(kTimedOut); },
        [] { return failure(kUnreachable); },
        [] { return std::make_exception_ptr(WindowsRegistrationFailure(kUnreachable, true)); },
    };
    nlohmann::json reply;
    try {
        reply = co_await backend.callJson(backend.endpoints().registerApp, std::move(call),
                                          std::move(failures));
    } catch (const WindowsRegistrationFailure&) {
        throw;
    } catch (...) {
        // Anything else the call throws becomes the unreachable text, so callers only ever see a
        // WindowsRegistrationFailure.
        throw WindowsRegistrationFailure(kUnreachable);
    }
    // A reply that decoded but lacks "ok": true, such as {"ok": false}, is still a failure.
    if (!isConfirmed(reply)) {
        throw WindowsRegistrationFailure(kNotConfirmed);
    }
    co_return reply;
}

}  // namespace orvek
