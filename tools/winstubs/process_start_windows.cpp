/*
 * The Windows side: arguments come from the wide command line, the C runtime's streams are
 * switched to binary, and installing copies the executable along with every DLL in its folder.
 */
#include "process_start.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <iterator>

namespace orvek::winstubs {

// The C runtime's argv is in the ANSI code page, which loses Cyrillic.
QStringList commandLine(int /*argc*/, char** /*argv*/) {
    int count = 0;
    // Windows splits the wide command line by its own quoting rules; a null result yields an empty
    // list.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList line;
    for (int i = 0; arguments && i < count; ++i) {
        line.append(QString::fromWCharArray(arguments[i]));
    }
    LocalFree(arguments);
    return line;
}

void useBinaryStandardStreams() {
    // Binary mode stops the runtime from turning \n into \r\n on output and \r\n into \n on input.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool installThisProgramAs(const QString& path) {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    // A length that fills the whole buffer may mean the path was truncated, so nothing is copied.
    if (length == 0 || length >= std::size(self)) {
        return false;
    }
    const QFileInfo program(QString::fromWCharArray(self, static_cast<qsizetype>(length)));
    if (!QFile::copy(program.filePath(), path)) {
        return false;
    }
    const QDir from = program.absoluteDir();
    const QDir to = QFileInfo(path).absoluteDir();
    for (const QString& dll : from.entryList({QStringLiteral("*.dll")}, QDir::Files)) {
        // QFile::copy does not overwrite an existing file, so a DLL left over from an earlier
        // install is removed first.
        QFile::remove(to.filePath(dll));
        if (!QFile::copy(from.filePath(dll), to.filePath(dll))) {
            return false;
        }
    }
    return true;
}

}  // namespace orvek::winstubs
