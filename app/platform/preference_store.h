#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

namespace orvek {

// The Windows user's key-value preferences: text and integer values by key.
// Writes report whether they reached persistent storage; reload() reads the
// storage again, so a value another process wrote becomes visible.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // A key that is missing or holds the other kind of value gives nullopt.
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;

    virtual QCoro::Task<bool> setString(QString key, QString value) = 0;
    virtual QCoro::Task<bool> setInt(QString key, qint64 value) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;
    virtual QCoro::Task<void> reload() = 0;
};

}  // namespace orvek
