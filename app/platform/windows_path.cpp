/*
 * Joins Windows paths with one backslash, turns them into the host's separators only for native
 * calls, and finds the Windows and System32 folders from trimmed environment variables with the
 * fallback or refusal each one needs.
 */
#include "platform/windows_path.h"

#include "platform/environment.h"

namespace orvek {

QString joinWindowsPath(const QString& left, const QString& right) {
    // Left "C:\" with right "a" gives "C:\a"; an empty left gives "\a".
    if (left.endsWith(u'\\')) {
        return left + right;
    }
    return left + u'\\' + right;
}

QString toNativePath(const QString& windowsPath) {
#ifdef Q_OS_WIN
    return windowsPath;
#else
    QString native = windowsPath;
    native.replace(u'\\', u'/');
    return native;
#endif
}

QString windowsFolder(const Environment& environment) {
    const QString folder = environment.trimmedVariable(QStringLiteral("WINDIR"));
    return folder.isEmpty() ? QStringLiteral("C:\\Windows") : folder;
}

std::optional<QString> windowsSystemProgram(const Environment& environment,
                                            const QString& relativePath) {
    const QString systemRoot = environment.trimmedVariable(QStringLiteral("SystemRoot"));
    if (systemRoot.isEmpty() || systemRoot.contains(u'"')) {
        return std::nullopt;
    }
    return joinWindowsPath(joinWindowsPath(systemRoot, QStringLiteral("System32")), relativePath);
}

}  // namespace orvek
