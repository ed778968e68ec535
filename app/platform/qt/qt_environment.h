#pragma once

#include "platform/environment.h"

namespace orvek {

// The real environment of this process. programFolder() needs a
// QCoreApplication. hostName() is the system's host name; off Windows,
// COMPUTERNAME takes its place when set, so a stand-in tree names its
// computer.
class QtEnvironment final : public Environment {
public:
    std::optional<QString> variable(const QString& name) const override;
    QString hostName() const override;
    QString programFolder() const override;
    QString workingFolder() const override;
};

}  // namespace orvek
