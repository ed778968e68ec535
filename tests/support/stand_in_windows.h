#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "scoped_variable.h"

namespace orvek::test {

// A stand-in Windows tree in a temporary folder, made by
// tools/winstubs/make-tree, with its environment applied to this process
// (and so inherited by every child) while the object lives.
class StandInWindows {
public:
    // makeTreeOptions go to make-tree before the folder, e.g. "--no-rustdesk".
    explicit StandInWindows(const QStringList& makeTreeOptions = {});
    ~StandInWindows();

    bool valid() const { return !variables_.isEmpty(); }
    QString root() const { return dir_.path(); }
    // The environment make-tree printed, by name.
    const QMap<QString, QString>& variables() const { return variables_; }

    // Every stand-in call so far, oldest first: {"program", "pid", "arguments"}.
    std::vector<nlohmann::json> calls() const;

    // Makes a stand-in misbehave; see tools/winstubs/behaviour_override.h.
    void setBehaviour(const QString& program, const nlohmann::json& behaviour) const;

    // Writes .winstubs/<name>, a file that steers a stand-in, such as
    // "session-id"; false when it cannot be written.
    [[nodiscard]] bool setControlFile(const QString& name, const QByteArray& bytes) const;

    // True while a process with this id exists (a zombie counts).
    static bool processExists(qint64 pid);

private:
    QTemporaryDir dir_;
    QMap<QString, QString> variables_;
    std::vector<std::unique_ptr<ScopedVariable>> applied_;
};

}  // namespace orvek::test
