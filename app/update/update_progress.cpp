/*
 * Turns an UpdateProgress into what the gate needs: whether an attempt is still running, the
 * downloaded share, and the customer's text for the current phase. The failed phase goes through
 * updateErrorText, which maps exact helper or controller codes to groups of messages and falls
 * back to a general one.
 */
#include "update/update_progress.h"

#include <cmath>

namespace orvek {

bool UpdateProgress::active() const {
    switch (phase) {
        case UpdatePhase::starting:
        case UpdatePhase::queued:
        case UpdatePhase::checking:
        case UpdatePhase::downloading:
        case UpdatePhase::verifying:
        case UpdatePhase::installing:
            return true;
        // idle, completed, deferred, failed, cancelled and uncertain are not active.
        default:
            return false;
    }
}

std::optional<double> UpdateProgress::fraction() const {
    // A total below 1 gives none, which also keeps the division away from zero; 512 of 2048 bytes
    // gives 0.25.
    if (!downloadedBytes || !totalBytes || *totalBytes < 1) {
        return std::nullopt;
    }
    return static_cast<double>(*downloadedBytes) / static_cast<double>(*totalBytes);
}

QString UpdateProgress::text() const {
    switch (phase) {
        case UpdatePhase::idle:
            return {};
        case UpdatePhase::starting:
            return QStringLiteral(
                "Запускаем обновление. Если Windows запросит права, подтвердите запрос.");
        case UpdatePhase::queued:
            return QStringLiteral("Ожидаем запуска защищённого обновления…");
        case UpdatePhase::checking:
            return QStringLiteral("Проверяем новую версию…");
        case UpdatePhase::downloading:
            // Without a fraction the text shows no percentage.
            if (const std::optional<double> part = fraction()) {
                // Rounded down: 99.9 % is not yet 100 %.
                const double percent = std::floor(*part * 100.0);
                // Formatted with no decimals, e.g. 0.4567 gives floor(45.67) = 45 and a text
                // ending in "45%".
                return QStringLiteral("Скачиваем обновление: %1%")
                    .arg(QString::number(percent, 'f', 0));
            }
            return QStringLiteral("Скачиваем обновление…");
        case UpdatePhase::verifying:
            return QStringLiteral("Проверяем подпись и целостность обновления…");
        case UpdatePhase::installing:
            return QStringLiteral("Устанавливаем обновление. Программа перезапустится.");
        case UpdatePhase::completed:
            return QStringLiteral("Обновление установлено. Ожидаем перезапуска программы.");
        case UpdatePhase::deferred:
            // Only this exact code gets the remote-help wording; any other deferral, including one
            // with an empty code, gets the general text.
            if (errorCode == u"active_remote_session") {
                return QStringLiteral(
                    "Обновление отложено до завершения текущей удалённой помощи.");
            }
            return QStringLiteral("Обновление отложено. Повторите попытку позже.");
        case UpdatePhase::failed:
            // The failed text depends only on the code, never on canRetry.
            return updateErrorText(errorCode);
        case UpdatePhase::cancelled:
            return QStringLiteral(
                "Запрос прав Windows отменён. Нажмите «Повторить», когда будете готовы.");
        case UpdatePhase::uncertain:
            return QStringLiteral(
                "Не удалось получить состояние обновления. Проверим его ещё раз, не запуская "
                "вторую установку.");
    }
    // Every enumerator returns inside the switch, so this line is reached only for a value outside
    // them.
    return {};
}

QString updateErrorText(const QString& errorCode) {
    // Compares the code exactly against each listed code, so a difference in case or surrounding
    // spaces makes it an unknown code.
    const auto is = [&errorCode](std::initializer_list<const char16_t*> codes) {
        for (const char16_t* code : codes) {
            if (errorCode == QStringView(code)) {
                return true;
            }
        }
        return false;
    };
    // Groups are tried in this order and the first match wins; each code appears in only one
    // group.
    if (is({u"trust_failed", u"helper_untrusted", u"status_invalid"})) {
        return QStringLiteral("Проверка компонентов обновления не пройдена. Обратитесь в ORVEK.");
    }
    // Codes from the manifest, signature and hash checks share one message: the update failed its
    // authenticity check and was not installed.
    if (is({u"manifest_invalid", u"signature_invalid", u"verification_failed", u"hash_mismatch",
            u"installer_integrity_failed"})) {
        return QStringLiteral(
            "Проверка подлинности обновления не пройдена. Установка не запущена.");
    }
    // Network and download failures ask the customer to check the internet connection and retry.
    if (is({u"download_failed", u"download_timeout", u"manifest_unavailable", u"network_error"})) {
        return QStringLiteral("Не удалось скачать обновление. Проверьте интернет и повторите.");
    }
    if (is({u"elevation_denied"})) {
        return QStringLiteral("Для восстановления обновления нужны права администратора Windows.");
    }
    if (is({u"helper_missing"})) {
        return QStringLiteral(
            "Компонент обновления отсутствует. Обратитесь в ORVEK для восстановления.");
    }
    if (is({u"no_update"})) {
        return QStringLiteral(
            "Сервер пока не подтвердил доступность этой версии. Повторите проверку позже.");
    }
    if (is({u"installer_failed"})) {
        return QStringLiteral("Установка не завершилась. Повторите попытку.");
    }
    if (is({u"activity_check_unavailable"})) {
        return QStringLiteral(
            "Не удалось проверить состояние удалённой помощи. Повторите попытку позже.");
    }
    if (is({u"restore_failed"})) {
        return QStringLiteral(
            "Обновление установлено, но программу не удалось перезапустить. Обратитесь в ORVEK.");
    }
    if (is({u"installed_version_mismatch"})) {
        return QStringLiteral("Не удалось подтвердить установленную версию. Обратитесь в ORVEK.");
    }
    // Any unlisted code, including an empty one, gets the general retry message.
    return QStringLiteral("Не удалось завершить обновление. Повторите попытку.");
}

}  // namespace orvek
