/*
 * Appends timestamped lines to the startup log through the shared startupLogFolder, startupLogFile
 * and startupLogLine helpers, turning their Windows-style paths into slash-separated ones.
 */
#include "qt_startup_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "startup_log.h"

namespace orvek::host {

namespace {

// Only backslashes are swapped; the rest of the path passes through unchanged.
QString nativePath(const std::wstring& windowsPath) {
    return QString::fromStdWString(windowsPath).replace(u'\\', u'/');
}

}  // namespace

void QtStartupLog::write(std::string_view text) {
    const auto folder = startupLogFolder(qEnvironmentVariable("LOCALAPPDATA").toStdWString());
    QDir().mkdir(nativePath(folder));  // one level, as on Windows; usually there already
    QFile file(nativePath(startupLogFile(folder)));
    // The file is opened per call and closed when file goes out of scope, so each line is written
    // out before write returns.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    file.write(QByteArray::fromStdString(startupLogLine(
        {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}, text)));
}

}  // namespace orvek::host
