/*
 * Keeps preferences as one JSON object loaded from a file at construction and on reload(), and
 * answers every read from that cached copy. Each setter edits a copy and passes it to write(),
 * which adopts it as the cache only after the file was written and committed, so a failed write
 * leaves reads unchanged. A file that load() could not take in is flagged, and write() renames it
 * to a timestamped backup before replacing it.
 */
#include "platform/qt/file_preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>

#include "platform/preference_file_format.h"
#include "platform/small_file.h"
#include "platform/windows_path.h"

namespace orvek {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(QString filePath) : filePath_(std::move(filePath)) {
    load();
}

QString FilePreferenceStore::userFilePath(const Environment& environment) {
    const QString appData = environment.trimmedVariable(QStringLiteral("APPDATA"));
    if (appData.isEmpty()) {
        return {};
    }
    return joinWindowsPath(joinWindowsPath(appData, QStringLiteral("ORVEK Service")),
                           QStringLiteral("preferences.json"));
}

const Json* FilePreferenceStore::find(const QString& key) const {
    const auto it = values_.find(utf8(key));
    return it == values_.end() ? nullptr : &*it;
}

std::optional<QString> FilePreferenceStore::getString(const QString& key) const {
    const Json* value = find(key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> FilePreferenceStore::getInt(const QString& key) const {
    const Json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // The parser stores non-negative integers as unsigned; one above qint64's maximum, such as
    // 2^63, reads as missing instead of wrapping to a negative value.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    return std::nullopt;
}

QCoro::Task<bool> FilePreferenceStore::setString(QString key, QString value) {
    Json values = values_;
    values[utf8(key)] = utf8(value);
    co_return write(values);
}

QCoro::Task<bool> FilePreferenceStore::setInt(QString key, qint64 value) {
    Json values = values_;
    values[utf8(key)] = value;
    co_return write(values);
}

QCoro::Task<bool> FilePreferenceStore::remove(QString key) {
    // Removing a key that is not there succeeds without touching the file.
    if (find(key) == nullptr) {
        co_return true;
    }
    Json values = values_;
    values.erase(utf8(key));
    co_return write(values);
}

QCoro::Task<void> FilePreferenceStore::reload() {
    load();
    co_return;
}

void FilePreferenceStore::load() {
    // Reset before any early return, so an empty path, a missing file or an unreadable one reads
    // as an empty store, and a flag from an earlier load does not linger.
    values_ = Json::object();
    unreadFileOnDisk_ = false;
    if (filePath_.isEmpty()) {
        return;
    }
    const QFileInfo info(toNativePath(filePath_));
    if (!info.exists() || !info.isFile()) {
        // Nothing stored yet; something that is not a file makes writes fail.
        return;
    }
    const std::optional<QByteArray> bytes = readSmallFile(filePath_, kMaxFileBytes);
    std::optional<Json> parsed = bytes ? parsePreferenceValues(*bytes) : std::nullopt;
    if (!parsed) {
        unreadFileOnDisk_ = true;
        return;
    }
    values_ = std::move(*parsed);
}

bool FilePreferenceStore::write(const Json& values) {
    if (filePath_.isEmpty()) {
        return false;
    }
    const QString nativePath = toNativePath(filePath_);
    if (!QDir().mkpath(QFileInfo(nativePath).absolutePath())) {
        return false;
    }
    // The file that was not taken in must be kept aside first; if the rename fails nothing is
    // written, so its content is not lost.
    if (unreadFileOnDisk_ && !moveUnreadFileAside(nativePath)) {
        return false;
    }
    const std::string text = formatPreferenceValues(values);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a short
    // write or a failed commit leaves the old file as it was.
    QSaveFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return false;
    }
    values_ = values;
    return true;
}

bool FilePreferenceStore::moveUnreadFileAside(const QString& nativePath) {
    if (!QFileInfo::exists(nativePath)) {
        unreadFileOnDisk_ = false;
        return true;
    }
    // The backup is named <path>.invalid-<UTC time to the millisecond>, with -1, -2 and so on
    // appended until the name is free.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString base = nativePath + QStringLiteral(".invalid-") + stamp;
    QString backup = base;
    for (int n = 1; QFileInfo::exists(backup); ++n) {
        backup = base + u'-' + QString::number(n);
    }
    if (!QFile::rename(nativePath, backup)) {
        return false;
    }
    unreadFileOnDisk_ = false;
    return true;
}

}  // namespace orvek
