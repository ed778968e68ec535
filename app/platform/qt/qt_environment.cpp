/*
 * Answers environment questions from the running process: variables through Qt's environment
 * functions, the host name, and the program and working folders with native separators.
 */
#include "platform/qt/qt_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace orvek {

std::optional<QString> QtEnvironment::variable(const QString& name) const {
    // An unset variable gives nullopt, while one set to empty gives an empty string.
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData())) {
        return std::nullopt;
    }
    return qEnvironmentVariable(key.constData());
}

QString QtEnvironment::hostName() const {
#ifdef Q_OS_WIN
    return QSysInfo::machineHostName();
#else
    // Elsewhere the Windows computer is a stand-in, named by COMPUTERNAME as
    // the stand-in tree sets it.
    if (const std::optional<QString> name = variable(QStringLiteral("COMPUTERNAME"))) {
        return *name;
    }
    return QSysInfo::machineHostName();
#endif
}

QString QtEnvironment::programFolder() const {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString QtEnvironment::workingFolder() const {
    return QDir::toNativeSeparators(QDir::currentPath());
}

}  // namespace orvek
