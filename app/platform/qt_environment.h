#pragma once

#include "environment.h"

namespace orvek {

// The real environment of this process. programFolder() needs a
// QCoreApplication.
class QtEnvironment final : public Environment {
public:
    std::optional<QString> variable(const QString& name) const override;
    QString hostName() const override;
    QString programFolder() const override;
    QString workingFolder() const override;
};

}  // namespace orvek
