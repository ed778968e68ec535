/*
 * Holds the rules for RustDesk IDs and for the readiness file, with no process or file access.
 * parseRegisteredRustDeskId looks for a labelled ID in free text and passes it, or else the whole
 * text, to validId. rustDeskConfigurationProblem checks the decoded readiness JSON field by field
 * and returns the first problem as a customer message. managedRustDeskId accepts the file's ID
 * only when that check finds nothing wrong. resolveCurrentRustDeskId orders the live reader, the
 * managed reader and the optional server check.
 */
#include "remote/rustdesk_readiness.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/json_decode.h"

namespace orvek {

namespace {

// Returned when the decoded readiness value is not a JSON object.
const QString kUnreadable =
    QStringLiteral("Не удалось прочитать подтверждение настройки RustDesk.");
const QString kIncomplete =
    QStringLiteral("Настройка системной службы RustDesk не завершена или устарела.");

// Letters and digits are spelled out as ASCII classes: Qt's case-insensitive
// matching would also take letters such as "ſ" for "s".
const QRegularExpression& labelledId() {
    // The lookbehind keeps "myid: 123456" from matching, and the lookahead rejects "id: 1234567a"
    // at every digit count. An optional quote allows id="123456". Group 1 holds the digits, and
    // only the first match in the text is used.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?<![A-Za-z0-9_])(?:[Ii][Dd]|[Rr][Uu][Ss][Tt][Dd][Ee][Ss][Kk]_[Ii][Dd])\s*[:=]\s*["']?([0-9]{6,12})(?![0-9A-Za-z]))"));
    return pattern;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The trimmed candidate when it is an ID.
std::optional<QString> validId(const std::optional<QString>& candidate) {
    if (!candidate) {
        return std::nullopt;
    }
    const QString id = candidate->trimmed();
    const bool digitsOnly = std::all_of(id.cbegin(), id.cend(), isAsciiDigit);
    const bool zerosOnly = std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c == u'0'; });
    // Worked cases: " 0123456 " trims to seven digits and passes. "12345" is too short, "12 3456"
    // has a space inside, and "000000" is all zeros, so each of these gives none.
    if (id.size() < 6 || id.size() > 12 || !digitsOnly || zerosOnly) {
        return std::nullopt;
    }
    return id;
}

bool holds(const nlohmann::json& object, const char* key, const nlohmann::json& required) {
    const auto member = object.find(key);
    return member != object.end() && *member == required;
}

bool isCurrentVersion(const nlohmann::json& object) {
    const auto version = object.find("configuration_version");
    // The version must be a JSON number. Truncation lets 4.5 pass as 4, while 3.9 becomes 3 and
    // fails; a string "4" fails outright.
    return version != object.end() && version->is_number() &&
           std::trunc(version->get<double>()) >= 4;
}

}  // namespace

std::optional<QString> parseRegisteredRustDeskId(const QString& text) {
    const QRegularExpressionMatch labelled = labelledId().match(text);
    return validId(labelled.hasMatch() ? labelled.captured(1) : text);
}

std::optional<QString> rustDeskConfigurationProblem(const nlohmann::json& value,
                                                    const QString& rustDeskHost) {
    if (!value.is_object()) {
        return kUnreadable;
    }
    // holds compares whole JSON values, so ready must be the boolean true; a string "true" counts
    // as incomplete.
    if (!holds(value, "ready", true) || !isCurrentVersion(value)) {
        return kIncomplete;
    }
    static const std::pair<const char*, nlohmann::json> kRequiredSettings[] = {
        {"configuration_scope", "LocalSystem"},
        {"installation_type", "windows-service"},
        {"access_mode", "full"},
        {"approve_mode", "click"},
        {"remote_configuration_locked", true},
        {"rdp_session_sharing", true},
        {"settings_verified", true},
    };
    // Each setting must match in both value and JSON type; the first mismatch ends the check with
    // the incomplete message.
    for (const auto& [key, required] : kRequiredSettings) {
        if (!holds(value, key, required)) {
            return kIncomplete;
        }
    }
    const nlohmann::json host = rustDeskHost.toStdString();
    // Both servers must equal the host exactly as text. A file that points anywhere else gets the
    // message naming rustDeskHost and asking for a reinstall.
    if (holds(value, "id_server", host) && holds(value, "relay_server", host)) {
        return std::nullopt;
    }
    return QStringLiteral("RustDesk ещё не настроен на сервер ORVEK ") + rustDeskHost +
           QStringLiteral(". Повторите установку ORVEK Service для обновления настроек службы.");
}

std::optional<QString> managedRustDeskId(const nlohmann::json& value, const QString& rustDeskHost) {
    // Any problem, whatever its message, only means no ID here.
    if (rustDeskConfigurationProblem(value, rustDeskHost)) {
        return std::nullopt;
    }
    return parseRegisteredRustDeskId(jsonMemberText(value, "rustdesk_id"));
}

QCoro::Task<std::optional<QString>> resolveCurrentRustDeskId(RustDeskIdReader readLive,
                                                             RustDeskIdReader readManaged,
                                                             RustDeskServerCheck serverHasId) {
    const std::optional<QString> live = co_await readLive();
    // The live text is validated again because a caller's reader may return any string. The
    // managed reader is awaited only when the live one gives no valid ID.
    std::optional<QString> id = validId(live);
    if (!id) {
        const std::optional<QString> managed = co_await readManaged();
        id = validId(managed);
    }
    if (!id) {
        co_return std::nullopt;
    }
    if (serverHasId) {
        // The check is awaited outside any try, so an exception from it leaves this task and
        // reaches the caller instead of becoming none.
        const bool known = co_await serverHasId(*id);
        if (!known) {
            co_return std::nullopt;
        }
    }
    co_return id;
}

}  // namespace orvek
