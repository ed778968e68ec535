/*
 * Registers this Windows client with the server in two forms that share sendRegistration. The
 * background form logs any failure and never throws; the required form turns every failure into a
 * ClientRegistrationFailure carrying the text to show. sendRegistration gathers the token, the
 * RustDesk ID, the session and the computer and user names, and it refuses when any of the last
 * three is missing. It then posts one JSON body through registerWindowsDevice. After that it
 * records the first push message id from the reply, unless one is already stored.
 */
#include "identity/app_client_registration.h"

#include <QLoggingCategory>

#include "identity/windows_registration.h"
#include "identity/windows_user_name.h"
#include "platform/app_version.h"
#include "platform/json_decode.h"

Q_LOGGING_CATEGORY(lcRegistration, "orvek.registration")

namespace orvek {

namespace {

const QString kPushStartKey = QStringLiteral("last_push_message_id_windows");

const QString kUnsafeContext = QStringLiteral(
    "Не удалось безопасно определить компьютер, пользователя Windows и сеанс. Операция "
    "отменена, чтобы не использовать чужой сеанс.");
const QString kNotRegistered = QStringLiteral(
    "Не удалось зарегистрировать ORVEK Service. Проверьте интернет и повторите попытку.");

}  // namespace

AppClientRegistration::AppClientRegistration(Services services) : services_(std::move(services)) {
}

QCoro::Task<void> AppClientRegistration::registerAppClient(ClientProfile profile,
                                                           RegistrationOptions options) {
    try {
        // Both catch blocks only log, so this task never ends with an exception.
        co_await sendRegistration(std::move(profile), std::move(options));
    } catch (const std::exception& failure) {
        // Customer texts only; the token never reaches a failure's text.
        qCDebug(lcRegistration) << "background registration failed:" << failure.what();
    } catch (...) {
        qCDebug(lcRegistration) << "background registration failed";
    }
}

QCoro::Task<void> AppClientRegistration::ensureAppClientRegistered(ClientProfile profile,
                                                                   RegistrationOptions options) {
    try {
        co_await sendRegistration(std::move(profile), std::move(options));
    } catch (const WindowsRegistrationFailure& failure) {
        throw ClientRegistrationFailure(failure.message(), failure.serverNotReached());
    } catch (const CustomerFailure& failure) {
        // The identity's, the server's or our own text, as it stands.
        throw ClientRegistrationFailure(failure.message());
    } catch (...) {
        throw ClientRegistrationFailure(kNotRegistered);
    }
}

QCoro::Task<void> AppClientRegistration::sendRegistration(ClientProfile profile,
                                                          RegistrationOptions options) {
    LocalIdentity& identity = services_.identity;
    // The token comes first, so a failure to load the identity ends the call before anything else
    // is asked.
    const QString clientToken = co_await identity.clientToken();

    QString rustDeskId = options.rustDeskId.trimmed();
    // An explicit ID wins after trimming. The agent is asked only when that is empty and resolving
    // is allowed, and its answer may still be empty; it is then sent as "".
    if (rustDeskId.isEmpty() && options.resolveRustDeskId) {
        rustDeskId = co_await services_.registeredRustDeskId();
    }

    // Never register under another user's or session's name.
    const int sessionId = co_await identity.windowsSessionId();
    const QString computerName = services_.environment.hostName().trimmed();
    const QString userName = windowsUserName(services_.environment).trimmed();
    // Session 0 and below count as unknown, as do names that are empty after trimming. Nothing is
    // sent in those cases.
    if (sessionId < 1 || computerName.isEmpty() || userName.isEmpty()) {
        throw ClientRegistrationFailure(kUnsafeContext);
    }

    const QString deviceId = co_await identity.deviceId();
    const std::string version = kAppVersion;
    // ordered_json sends the members in the order written here. user_agent joins the version and
    // build, as in "ORVEK Windows Client <version> (<build>)".
    nlohmann::ordered_json body = {
        {"target", "windows_client"},
        {"phone", profile.phone.toStdString()},
        {"name", profile.fullName().toStdString()},
        {"first_name", profile.firstName.toStdString()},
        {"last_name", profile.lastName.toStdString()},
        {"company", profile.company.toStdString()},
        {"rustdesk_id", rustDeskId.toStdString()},
        {"device_id", deviceId.toStdString()},
        {"computer_name", computerName.toStdString()},
        {"windows_user", userName.toStdString()},
        {"windows_session_id", sessionId},
        {"app_version", version},
        {"app_build", kAppBuild},
        {"platform", "Windows"},
        {"user_agent", "ORVEK Windows Client " + version + " (" + std::to_string(kAppBuild) + ")"},
    };
    nlohmann::json reply =
        co_await registerWindowsDevice(services_.backend, clientToken, std::move(body));
    // The starting point is stored only after the server has replied, so a failed request leaves
    // it untouched.
    co_await storePushStartingPoint(std::move(reply));
}

QCoro::Task<void> AppClientRegistration::storePushStartingPoint(nlohmann::json reply) {
    // Once set, the push poller moves it on; registration leaves it alone.
    PreferenceStore& store = services_.preferences;
    // Either typed form counts as set, since an engaged optional is true even when it holds 0.
    if (store.getInt(kPushStartKey) || store.getString(kPushStartKey)) {
        co_return;
    }
    // Worked example: " 42 " stores 42. "-1", "abc" or a missing member store nothing, so a later
    // registration can still set it.
    const QString text = jsonMemberText(reply, "latest_push_id").trimmed();
    bool isNumber = false;
    const qint64 latestId = text.toLongLong(&isNumber);
    if (isNumber && latestId >= 0) {
        co_await store.setInt(kPushStartKey, latestId);
    }
}

}  // namespace orvek
