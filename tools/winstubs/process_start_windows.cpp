#include "process_start.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <cstdio>

namespace orvek::winstubs {

// The C runtime's argv is in the ANSI code page, which loses Cyrillic.
QStringList commandLine(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList line;
    for (int i = 0; arguments && i < count; ++i) {
        line.append(QString::fromWCharArray(arguments[i]));
    }
    LocalFree(arguments);
    return line;
}

void useBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace orvek::winstubs
