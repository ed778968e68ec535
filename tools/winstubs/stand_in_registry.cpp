#include "stand_in_registry.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <stdexcept>

namespace orvek::winstubs {

namespace {

// Each list pairs a short and a full root name; the last entry is the full name that fullKeyName
// returns.
const QStringList kRootKeys[] = {
    {"HKCU", "HKEY_CURRENT_USER"}, {"HKLM", "HKEY_LOCAL_MACHINE"},  {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},         {"HKCC", "HKEY_CURRENT_CONFIG"},
};

// REG_DWORD data must be a non-negative integer that fits in 32 bits: 4294967295 passes and
// 4294967296 fails. Any other type name is refused.
bool validValue(const nlohmann::json& value) {
    if (!value.is_object() || !value.contains("type") || !value.contains("data")) {
        return false;
    }
    const nlohmann::json& type = value["type"];
    const nlohmann::json& data = value["data"];
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
        return data.is_string();
    }
    return type == "REG_DWORD" && data.is_number_unsigned() && data.get<quint64>() <= 0xFFFFFFFFu;
}

// Checks the whole shape up front, so value() can call get<> on type and data without failing
// later.
bool validKeys(const nlohmann::json& keys) {
    if (!keys.is_object()) {
        return false;
    }
    for (const auto& [key, values] : keys.items()) {
        if (!values.is_object()) {
            return false;
        }
        for (const auto& [name, value] : values.items()) {
            if (!validValue(value)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

StandInRegistry StandInRegistry::load(const StandInTree& tree) {
    const QString file = tree.root() + QStringLiteral("/.winstubs/registry.json");
    QFile source(file);
    // A missing file counts as an empty registry; only save creates the file.
    if (!source.exists()) {
        return StandInRegistry(file, nlohmann::json::object());
    }
    if (!source.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read .winstubs/registry.json");
    }
    // Parsing without exceptions yields a discarded value on bad JSON, which validKeys refuses
    // because it is not an object.
    nlohmann::json keys = nlohmann::json::parse(source.readAll().toStdString(), nullptr, false);
    if (!validKeys(keys)) {
        throw std::runtime_error("bad stand-in registry .winstubs/registry.json");
    }
    return StandInRegistry(file, std::move(keys));
}

std::optional<QString> StandInRegistry::fullKeyName(const QString& key) {
    // Splits at the first backslash and keeps that backslash in rest: "hkcu\Software\X" matches
    // root "hkcu" regardless of case and becomes "HKEY_CURRENT_USER\Software\X", and a bare "HKLM"
    // becomes "HKEY_LOCAL_MACHINE".
    const qsizetype slash = key.indexOf(u'\\');
    const QString root = slash < 0 ? key : key.left(slash);
    const QString rest = slash < 0 ? QString() : key.mid(slash);
    for (const QStringList& names : kRootKeys) {
        if (names.contains(root, Qt::CaseInsensitive)) {
            return names.last() + rest;
        }
    }
    return std::nullopt;
}

std::optional<std::string> StandInRegistry::storedName(const nlohmann::json& object,
                                                       const QString& name) {
    // A linear scan; if several entries differ only in case, the first one found in the object's
    // iteration order wins.
    for (const auto& [stored, ignored] : object.items()) {
        if (QString::fromStdString(stored).compare(name, Qt::CaseInsensitive) == 0) {
            return stored;
        }
    }
    return std::nullopt;
}

std::optional<StandInRegistry::Value> StandInRegistry::value(const QString& fullKey,
                                                             const QString& name) const {
    const std::optional<std::string> key = storedName(keys_, fullKey);
    if (!key) {
        return std::nullopt;
    }
    const nlohmann::json& values = keys_[*key];
    const std::optional<std::string> valueName = storedName(values, name);
    if (!valueName) {
        return std::nullopt;
    }
    const nlohmann::json& value = values[*valueName];
    const QString type = QString::fromStdString(value["type"].get<std::string>());
    // REG_DWORD data is printed as lower-case hex after 0x, so 255 gives "0xff"; string types pass
    // through unchanged.
    const QString data =
        type == QStringLiteral("REG_DWORD")
            ? QStringLiteral("0x") + QString::number(value["data"].get<quint64>(), 16)
            : QString::fromStdString(value["data"].get<std::string>());
    return Value{QString::fromStdString(*valueName), type, data};
}

void StandInRegistry::setString(const QString& fullKey, const QString& name, const QString& data) {
    // An unknown key is created under the caller's spelling; operator[] makes it null, and the
    // check below replaces that null with an empty object.
    const std::string key = storedName(keys_, fullKey).value_or(fullKey.toStdString());
    nlohmann::json& values = keys_[key];
    if (!values.is_object()) {
        values = nlohmann::json::object();
    }
    const std::string valueName = storedName(values, name).value_or(name.toStdString());
    // Writing always stores REG_SZ, replacing a value of any earlier type under its stored name.
    values[valueName] = {{"type", "REG_SZ"}, {"data", data.toStdString()}};
}

bool StandInRegistry::remove(const QString& fullKey, const QString& name) {
    const std::optional<std::string> key = storedName(keys_, fullKey);
    if (!key) {
        return false;
    }
    nlohmann::json& values = keys_[*key];
    const std::optional<std::string> valueName = storedName(values, name);
    // The key itself stays even when its last value is removed.
    return valueName && values.erase(*valueName) == 1;
}

void StandInRegistry::save() const {
    QSaveFile file(file_);
    // Writes the JSON with a two-space indent plus a trailing newline; QSaveFile replaces the file
    // only on commit, so a failure leaves the old file in place.
    const QByteArray bytes = QByteArray::fromStdString(keys_.dump(2) + '\n');
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write .winstubs/registry.json");
    }
}

}  // namespace orvek::winstubs
