#pragma once

#include <QString>
#include <optional>

namespace orvek {

// The process's surroundings: environment variables, the computer's name and
// the folders it runs in. Folders are given in the form the platform's file
// and process calls accept.
class Environment {
public:
    virtual ~Environment() = default;

    // nullopt when the variable is not set at all; a set but empty variable
    // gives the empty text.
    virtual std::optional<QString> variable(const QString& name) const = 0;
    // The variable trimmed; the empty text when it is not set.
    QString trimmedVariable(const QString& name) const {
        return variable(name).value_or(QString()).trimmed();
    }
    virtual QString hostName() const = 0;
    virtual QString programFolder() const = 0;
    virtual QString workingFolder() const = 0;
};

}  // namespace orvek
