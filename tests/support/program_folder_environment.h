#pragma once

#include "platform/qt/qt_environment.h"

namespace orvek::test {

// This process's environment, with the program's folder where the client's
// installation is in the stand-in tree rather than where the test runs.
class ProgramFolderEnvironment final : public Environment {
public:
    explicit ProgramFolderEnvironment(QString programFolder)
        : programFolder_(std::move(programFolder)) {}

    std::optional<QString> variable(const QString& name) const override {
        return real_.variable(name);
    }
    QString hostName() const override { return real_.hostName(); }
    QString programFolder() const override { return programFolder_; }
    QString workingFolder() const override { return real_.workingFolder(); }

private:
    QtEnvironment real_;
    QString programFolder_;
};

}  // namespace orvek::test
