#include "stand_in_windows.h"

#include <signal.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>

namespace orvek::test {

StandInWindows::StandInWindows(const QStringList& makeTreeOptions) {
    QProcess makeTree;
    // Its complaints show in the test's log.
    makeTree.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVEK_WINSTUB"), QStringLiteral(ORVEK_WINSTUB));
    makeTree.setProcessEnvironment(environment);
    makeTree.start(QStringLiteral(ORVEK_MAKE_TREE), makeTreeOptions + QStringList{dir_.path()});
    // A failed start, a run past Qt's default 30-second wait, or a nonzero exit leaves variables_
    // empty, so valid() is false and the environment stays untouched.
    if (!makeTree.waitForFinished() || makeTree.exitCode() != 0) {
        return;
    }
    for (const QByteArray& line : makeTree.readAllStandardOutput().split('\n')) {
        // equals > 0 skips lines without '=' and lines that start with one, so a name is never
        // empty; the value is everything after the first '=', e.g. "A=b=c" gives A = "b=c".
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            variables_.insert(QString::fromUtf8(line.left(equals)),
                              QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    for (auto it = variables_.cbegin(); it != variables_.cend(); ++it) {
        applied_.push_back(
            std::make_unique<ScopedVariable>(it.key().toUtf8(), it.value().toUtf8()));
    }
}

StandInWindows::~StandInWindows() = default;

std::vector<nlohmann::json> StandInWindows::calls() const {
    std::vector<nlohmann::json> calls;
    QFile log(dir_.filePath(QStringLiteral(".winstubs/calls.log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return calls;
    }
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty()) {
            calls.push_back(nlohmann::json::parse(line.toStdString()));
        }
    }
    return calls;
}

void StandInWindows::setBehaviour(const QString& program, const nlohmann::json& behaviour) const {
    QFile file(
        dir_.filePath(QStringLiteral(".winstubs/behaviour/") + program + QStringLiteral(".json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(behaviour.dump()));
    }
}

bool StandInWindows::setControlFile(const QString& name, const QByteArray& bytes) const {
    QFile file(dir_.filePath(QStringLiteral(".winstubs/") + name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool StandInWindows::processExists(qint64 pid) {
    // Signal 0 only probes: success, or any error other than ESRCH (such as EPERM for another
    // user's process), means the pid exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace orvek::test
