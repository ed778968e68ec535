#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "platform/preference_store.h"

namespace orvek {

// The device identifier that older clients kept in the preference store,
// read once for migration and then removed. hostName is the computer's name
// as the environment gives it, untrimmed.

// name, "_machine_" and the trimmed, lower-case computer name ("unknown-host"
// when empty) as unpadded base64url of its UTF-8.
QString machinePreferenceKey(const QString& name, const QString& hostName);

// The legacy device identifier to carry over: the computer-bound one first,
// then an unbound one made on this computer; each only when the token stored
// with it has at least 32 characters. The token itself is never carried over.
std::optional<QString> legacyIdentity(const PreferenceStore& store, const QString& hostName);

// The identifier begins with "windows-" and ends with "-" and the older
// clients' hash of this computer's name.
bool legacyDeviceMatchesCurrentComputer(const QString& deviceId, const QString& hostName);

// Removes the four legacy keys and confirms after a reload that they are
// gone; throws LocalIdentityFailure when a removal fails or a key remains.
// The store must outlive the call.
QCoro::Task<void> removeLegacyIdentityPreferences(PreferenceStore& store, QString hostName);

}  // namespace orvek
