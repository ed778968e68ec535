/*
 * Checks the text each update phase shows, which phases count as active, and how failure codes map
 * to a small set of messages. Each row pairs a progress with its exact expected text. The
 * downloading helper sets byte counts to check the percentage and the cases that fall back to a
 * text with no figure. Failure codes are checked through updateErrorText and through the text of a
 * failed progress, so both paths must give the same message.
 */
#include "update/update_progress.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

// Either count may be absent; the phase stays downloading so only the byte fields vary.
UpdateProgress downloading(std::optional<qint64> downloaded, std::optional<qint64> total) {
    UpdateProgress progress = UpdateProgress::of(UpdatePhase::downloading);
    progress.downloadedBytes = downloaded;
    progress.totalBytes = total;
    return progress;
}

// Percentages round down: 1 of 3 shows 33%, and 268435455 of 268435456 shows 99%, so only a
// finished download reads 100%. A missing count or a total of zero gives the text without a
// figure. The deferred text depends on the exact lower-case reason, so the same reason in capitals
// falls back to the general deferred text.
TEST(UpdateProgressText, EveryPhase) {
    const struct {
        UpdateProgress progress;
        const char* text;
    } rows[] = {
        {UpdateProgress::of(UpdatePhase::idle), ""},
        {UpdateProgress::of(UpdatePhase::starting),
         "Запускаем обновление. Если Windows запросит права, подтвердите запрос."},
        {UpdateProgress::of(UpdatePhase::queued), "Ожидаем запуска защищённого обновления…"},
        {UpdateProgress::of(UpdatePhase::checking), "Проверяем новую версию…"},
        {downloading(1, 3), "Скачиваем обновление: 33%"},
        {downloading(3, 3), "Скачиваем обновление: 100%"},
        {downloading(0, 10), "Скачиваем обновление: 0%"},
        {downloading(268435455, 268435456), "Скачиваем обновление: 99%"},
        {downloading(29, 100), "Скачиваем обновление: 28%"},  // 0.29 * 100 in doubles
        {downloading(5, std::nullopt), "Скачиваем обновление…"},
        {downloading(std::nullopt, 10), "Скачиваем обновление…"},
        {downloading(0, 0), "Скачиваем обновление…"},
        {UpdateProgress::of(UpdatePhase::verifying), "Проверяем подпись и целостность обновления…"},
        {UpdateProgress::of(UpdatePhase::installing),
         "Устанавливаем обновление. Программа перезапустится."},
        {UpdateProgress::of(UpdatePhase::completed),
         "Обновление установлено. Ожидаем перезапуска программы."},
        {UpdateProgress::of(UpdatePhase::deferred, QStringLiteral("active_remote_session")),
         "Обновление отложено до завершения текущей удалённой помощи."},
        {UpdateProgress::of(UpdatePhase::deferred, QStringLiteral("ACTIVE_REMOTE_SESSION")),
         "Обновление отложено. Повторите попытку позже."},
        {UpdateProgress::of(UpdatePhase::deferred),
         "Обновление отложено. Повторите попытку позже."},
        {UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch")),
         "Проверка подлинности обновления не пройдена. Установка не запущена."},
        {UpdateProgress::of(UpdatePhase::cancelled),
         "Запрос прав Windows отменён. Нажмите «Повторить», когда будете готовы."},
        {UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("control_unavailable")),
         "Не удалось получить состояние обновления. Проверим его ещё раз, не запуская вторую "
         "установку."},
    };
    // Comparing as std::string prints both texts on a mismatch and compares them byte for byte.
    for (const auto& row : rows) {
        EXPECT_EQ(row.progress.text().toStdString(), row.text);
    }
    // One character, not three full stops.
    EXPECT_TRUE(UpdateProgress::of(UpdatePhase::checking).text().endsWith(QChar(0x2026)));
}

// The loop covers every value from 0 up to uncertain, so it relies on uncertain being the last
// phase and the values having no gaps. The six phases from starting to installing are active;
// every other phase, including idle, completed and uncertain, is not.
TEST(UpdateProgressText, ActivePhases) {
    for (int i = 0; i <= static_cast<int>(UpdatePhase::uncertain); ++i) {
        const auto phase = static_cast<UpdatePhase>(i);
        const bool active = phase == UpdatePhase::starting || phase == UpdatePhase::queued ||
                            phase == UpdatePhase::checking || phase == UpdatePhase::downloading ||
                            phase == UpdatePhase::verifying || phase == UpdatePhase::installing;
        EXPECT_EQ(UpdateProgress::of(phase).active(), active) << i;
    }
}

// Codes fall into groups that share one message: component checks, authenticity checks and
// download problems. A few codes have their own text, and every unknown code gets the general one.
// Matching is exact, so the empty code, a different case or a leading space all give the general
// text.
TEST(UpdateErrorText, EveryCode) {
    const char* components = "Проверка компонентов обновления не пройдена. Обратитесь в ORVEK.";
    const char* authenticity =
        "Проверка подлинности обновления не пройдена. Установка не запущена.";
    const char* download = "Не удалось скачать обновление. Проверьте интернет и повторите.";
    const char* other = "Не удалось завершить обновление. Повторите попытку.";
    const struct {
        const char* code;
        const char* text;
    } rows[] = {
        {"trust_failed", components},
        {"helper_untrusted", components},
        {"status_invalid", components},
        {"manifest_invalid", authenticity},
        {"signature_invalid", authenticity},
        {"verification_failed", authenticity},
        {"hash_mismatch", authenticity},
        {"installer_integrity_failed", authenticity},
        {"download_failed", download},
        {"download_timeout", download},
        {"manifest_unavailable", download},
        {"network_error", download},
        {"elevation_denied", "Для восстановления обновления нужны права администратора Windows."},
        {"helper_missing",
         "Компонент обновления отсутствует. Обратитесь в ORVEK для восстановления."},
        {"no_update",
         "Сервер пока не подтвердил доступность этой версии. Повторите проверку позже."},
        {"installer_failed", "Установка не завершилась. Повторите попытку."},
        {"activity_check_unavailable",
         "Не удалось проверить состояние удалённой помощи. Повторите попытку позже."},
        {"restore_failed",
         "Обновление установлено, но программу не удалось перезапустить. Обратитесь в ORVEK."},
        {"installed_version_mismatch",
         "Не удалось подтвердить установленную версию. Обратитесь в ORVEK."},
        {"control_unavailable", other},
        {"observation_timeout", other},
        {"", other},
        {"Hash_Mismatch", other},
        {" hash_mismatch", other},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(updateErrorText(QString::fromUtf8(row.code)).toStdString(), row.text) << row.code;
        // A failed progress carrying the same code must give the same text as updateErrorText.
        EXPECT_EQ(UpdateProgress::of(UpdatePhase::failed, QString::fromUtf8(row.code))
                      .text()
                      .toStdString(),
                  row.text)
            << row.code;
    }
}

}  // namespace
}  // namespace orvek
