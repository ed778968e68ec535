#include "process_start.h"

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

}  // namespace orvek::winstubs
