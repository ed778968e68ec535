#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// The stand-in registry: .winstubs/registry.json, an object of keys by their
// full name ("HKEY_CURRENT_USER\Software\..."), each an object of values by
// name, each {"type": "REG_SZ" | "REG_EXPAND_SZ" | "REG_DWORD", "data": text
// or, for REG_DWORD, a number}. No file is an empty registry. Key and value
// names match without regard to case, as Windows matches them.
class StandInRegistry {
public:
    struct Value {
        QString name;  // as stored
        QString type;
        QString data;  // as reg.exe prints it
    };

    // Throws std::runtime_error when the file is not such an object.
    static StandInRegistry load(const StandInTree& tree);

    // "HKCU\x" and "HKEY_CURRENT_USER\x" both give "HKEY_CURRENT_USER\x";
    // nullopt for an unknown root key.
    static std::optional<QString> fullKeyName(const QString& key);

    // nullopt when the key or the value does not exist.
    std::optional<Value> value(const QString& fullKey, const QString& name) const;
    void setString(const QString& fullKey, const QString& name, const QString& data);
    // False when there was no such value.
    bool remove(const QString& fullKey, const QString& name);

    // Writes the file whole; throws std::runtime_error when it cannot.
    void save() const;

private:
    StandInRegistry(QString file, nlohmann::json keys)
        : file_(std::move(file)), keys_(std::move(keys)) {}
    // The stored spelling of a key or value name, matched without case.
    static std::optional<std::string> storedName(const nlohmann::json& object, const QString& name);

    QString file_;
    nlohmann::json keys_;
};

}  // namespace orvek::winstubs
