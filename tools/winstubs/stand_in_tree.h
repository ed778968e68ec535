#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvek::winstubs {

// The stand-in Windows tree that a stand-in program was started from: the
// nearest folder above the program that holds ".winstubs". That folder keeps
// the log of calls and the files that change how the stand-ins behave.
class StandInTree {
public:
    // nullopt when the program does not lie inside a tree.
    static std::optional<StandInTree> containing(const QString& programPath);

    const QString& root() const { return root_; }

    // Appends one JSON line {"program", "pid", "arguments"} to
    // .winstubs/calls.log, so tests can see what ran and with which process id.
    void logCall(const QString& program, const QStringList& arguments) const;

    // .winstubs/behaviour/<program>.json
    QString behaviourFile(const QString& program) const;

    // The bytes of .winstubs/<name>, a file a test writes to steer a stand-in;
    // nullopt when it cannot be read.
    std::optional<QByteArray> readControlFile(const QString& name) const;
    // Appends the bytes to .winstubs/<name> in one write.
    void appendControlFile(const QString& name, const QByteArray& bytes) const;

private:
    explicit StandInTree(QString root) : root_(std::move(root)) {}
    QString control() const;

    QString root_;
};

}  // namespace orvek::winstubs
