#include "stand_in_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace orvek::winstubs {

std::optional<StandInTree> StandInTree::containing(const QString& programPath) {
    QDir dir = QFileInfo(programPath).absoluteDir();
    // The program's own folder is checked first; cdUp fails at the filesystem root, which ends the
    // loop.
    do {
        if (QFileInfo(dir.filePath(QStringLiteral(".winstubs"))).isDir()) {
            return StandInTree(dir.absolutePath());
        }
    } while (dir.cdUp());
    return std::nullopt;
}

QString StandInTree::control() const {
    return root_ + QStringLiteral("/.winstubs");
}

void StandInTree::logCall(const QString& program, const QStringList& arguments) const {
    nlohmann::json arguments_json = nlohmann::json::array();
    for (const QString& argument : arguments) {
        arguments_json.push_back(argument.toStdString());
    }
    const nlohmann::json entry{
        {"program", program.toStdString()},
        {"pid", static_cast<long long>(QCoreApplication::applicationPid())},
        {"arguments", arguments_json},
    };
    QFile log(control() + QStringLiteral("/calls.log"));
    if (log.open(QIODevice::Append | QIODevice::Unbuffered)) {
        // One write per line keeps lines of concurrent calls whole.
        log.write(QByteArray::fromStdString(entry.dump() + '\n'));
    }
}

// The program name is used as given, so "powershell.exe" gives
// .winstubs/behaviour/powershell.exe.json.
QString StandInTree::behaviourFile(const QString& program) const {
    return control() + QStringLiteral("/behaviour/") + program + QStringLiteral(".json");
}

// Reads the whole file; a missing or unreadable file gives nullopt, and an empty file gives empty
// bytes.
std::optional<QByteArray> StandInTree::readControlFile(const QString& name) const {
    QFile file(control() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

void StandInTree::appendControlFile(const QString& name, const QByteArray& bytes) const {
    QFile file(control() + QLatin1Char('/') + name);
    if (file.open(QIODevice::Append | QIODevice::Unbuffered)) {
        file.write(bytes);
    }
}

}  // namespace orvek::winstubs
