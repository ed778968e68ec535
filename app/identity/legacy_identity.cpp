/*
 * Reads, and later removes, the identity values that older clients left in the preference store.
 * legacyIdentity returns only a device id, preferring the computer-bound key pair and then the
 * unbound pair whose id ends with this host's hash. removeLegacyIdentityPreferences deletes the
 * four keys in order, reloads the store and checks that none remains.
 */
#include "identity/legacy_identity.h"

#include <array>

#include "identity/identity_values.h"
#include "identity/legacy_string_hash.h"
#include "identity/local_identity_failure.h"

namespace orvek {

namespace {

QString trimmedValue(const PreferenceStore& store, const QString& key) {
    // A missing key gives an empty text.
    return store.getString(key).value_or(QString()).trimmed();
}

bool holds(const PreferenceStore& store, const QString& key) {
    // A key counts as held when it reads as either a string or an int.
    return store.getString(key).has_value() || store.getInt(key).has_value();
}

// In the order they are removed.
std::array<QString, 4> legacyKeys(const QString& hostName) {
    return {
        QStringLiteral("device_id"),
        QStringLiteral("client_access_token_v1"),
        machinePreferenceKey(QStringLiteral("device_id_v2"), hostName),
        machinePreferenceKey(QStringLiteral("client_access_token_v1"), hostName),
    };
}

}  // namespace

QString machinePreferenceKey(const QString& name, const QString& hostName) {
    // " PC-1 " and "pc-1" give the same key, since the name is trimmed and lowered before
    // encoding.
    QString computer = hostName.trimmed().toLower();
    if (computer.isEmpty()) {
        computer = QStringLiteral("unknown-host");
    }
    const QByteArray encoded =
        computer.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return name + QStringLiteral("_machine_") + QString::fromLatin1(encoded);
}

std::optional<QString> legacyIdentity(const PreferenceStore& store, const QString& hostName) {
    const QString boundDevice =
        trimmedValue(store, machinePreferenceKey(QStringLiteral("device_id_v2"), hostName));
    const QString boundToken = trimmedValue(
        store, machinePreferenceKey(QStringLiteral("client_access_token_v1"), hostName));
    // The token is trimmed before its length is checked; a 31-character token falls through to the
    // unbound pair.
    if (!boundDevice.isEmpty() && boundToken.size() >= kMinimumTokenLength) {
        return boundDevice;
    }
    const QString device = trimmedValue(store, QStringLiteral("device_id"));
    const QString token = trimmedValue(store, QStringLiteral("client_access_token_v1"));
    if (!device.isEmpty() && legacyDeviceMatchesCurrentComputer(device, hostName) &&
        token.size() >= kMinimumTokenLength) {
        return device;
    }
    return std::nullopt;
}

bool legacyDeviceMatchesCurrentComputer(const QString& deviceId, const QString& hostName) {
    // Worked example: a hash of 12345 needs the id to end in "-12345". The host name is hashed
    // untrimmed and with its case, unlike in machinePreferenceKey.
    const QString suffix = u'-' + QString::number(legacyStringHash(hostName));
    return deviceId.startsWith(QStringLiteral("windows-")) && deviceId.endsWith(suffix);
}

QCoro::Task<void> removeLegacyIdentityPreferences(PreferenceStore& store, QString hostName) {
    const std::array<QString, 4> keys = legacyKeys(hostName);
    for (const QString& key : keys) {
        // Absent keys are skipped. A failed removal throws before any later key is touched.
        if (!holds(store, key)) {
            continue;
        }
        const bool removed = co_await store.remove(key);
        if (!removed) {
            throw LocalIdentityFailure();
        }
    }
    // The final check reads the reloaded store, not just each remove's result.
    co_await store.reload();
    for (const QString& key : keys) {
        if (holds(store, key)) {
            throw LocalIdentityFailure();
        }
    }
}

}  // namespace orvek
