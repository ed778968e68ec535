/*
 * Stores a profile as five string preferences, the four fields plus the derived full name, then
 * reloads the store and reads each key back. Success therefore means every value is there after a
 * reload, not only that setString accepted it.
 */
#include "profile/profile_storage.h"

#include <array>
#include <utility>

namespace orvek {

namespace {

const QString kWriteFailed = QStringLiteral(
    "Не удалось сохранить профиль на этом компьютере. Проверьте доступ ORVEK Service к папке "
    "профиля Windows и повторите.");
const QString kNotConfirmed = QStringLiteral(
    "Windows не подтвердила сохранение профиля. Проверьте доступ ORVEK Service к папке профиля "
    "пользователя и повторите.");

}  // namespace

QCoro::Task<void> persistClientProfile(PreferenceStore& store, ClientProfile profile) {
    const std::array<std::pair<QString, QString>, 5> pairs{{
        {QStringLiteral("phone"), profile.phone},
        {QStringLiteral("first_name"), profile.firstName},
        {QStringLiteral("last_name"), profile.lastName},
        {QStringLiteral("name"), profile.fullName()},
        {QStringLiteral("company"), profile.company},
    }};
    // Writes stop at the first refusal; keys written before it stay written.
    for (const auto& [key, value] : pairs) {
        const bool written = co_await store.setString(key, value);
        if (!written) {
            throw ClientProfileStorageFailure(kWriteFailed);
        }
    }
    co_await store.reload();
    // The read-back compares against the same pairs that were written, so any reloaded value that
    // differs in any way fails the whole save.
    for (const auto& [key, value] : pairs) {
        if (store.getString(key) != value) {
            throw ClientProfileStorageFailure(kNotConfirmed);
        }
    }
}

}  // namespace orvek
