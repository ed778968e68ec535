#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/preference_store.h"

namespace orvek {

// Preferences kept as one JSON object in a file of the user's. Every write
// replaces the whole file through a staging file that is swapped in, so a
// reader sees the old or the new file, never a torn one. Values of kinds
// other than text and integer read as missing but survive rewrites.
//
// A file that cannot be taken in (not JSON, not an object, nested deeper
// than kMaxJsonDepth, too large, unreadable) reads as an empty store and is
// moved aside as a backup before the next write replaces it.
class FilePreferenceStore final : public PreferenceStore {
public:
    // Files larger than this count as invalid, so a read stays bounded.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // filePath is Windows text; an empty path means there is no storage:
    // reads are empty and every write fails.
    explicit FilePreferenceStore(QString filePath);

    // APPDATA + "\ORVEK Service\preferences.json"; empty when APPDATA is
    // missing or blank.
    static QString userFilePath(const Environment& environment);

    std::optional<QString> getString(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;

    QCoro::Task<bool> setString(QString key, QString value) override;
    QCoro::Task<bool> setInt(QString key, qint64 value) override;
    QCoro::Task<bool> remove(QString key) override;
    QCoro::Task<void> reload() override;

private:
    const nlohmann::ordered_json* find(const QString& key) const;
    void load();
    bool write(const nlohmann::ordered_json& values);
    bool moveUnreadFileAside(const QString& nativePath);

    QString filePath_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
    // The file holds something that was not taken in; it must not be
    // overwritten before it has been kept aside.
    bool unreadFileOnDisk_ = false;
};

}  // namespace orvek
