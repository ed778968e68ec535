/*
 * The Linux side: arguments are decoded from the locale's 8-bit encoding, the streams need no mode
 * change, and installing makes a symbolic link to the running executable.
 */
#include "process_start.h"

#include <QFile>

namespace orvek::winstubs {

QStringList commandLine(int argc, char** argv) {
    QStringList line;
    for (int i = 0; i < argc; ++i) {
        line.append(QString::fromLocal8Bit(argv[i]));
    }
    return line;
}

void useBinaryStandardStreams() {
}

bool installThisProgramAs(const QString& path) {
    return QFile::link(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), path);
}

}  // namespace orvek::winstubs
