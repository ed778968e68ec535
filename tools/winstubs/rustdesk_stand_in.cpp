#include "rustdesk_stand_in.h"

#include <QFile>

#include "bad_invocation.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int runRustDesk(const QStringList& arguments, const std::optional<StandInTree>& tree) {
    if (arguments.isEmpty()) {
        return 0;
    }
    if (arguments != QStringList{QStringLiteral("--get-id")}) {
        writeStderr("RustDesk.exe stand-in: unknown arguments\n");
        return kBadInvocation;
    }
    if (tree) {
        const QString idFile = tree->root() + QStringLiteral("/.winstubs/rustdesk-id");
        writeStdout(contentOf(idFile));
        writeStderr(contentOf(idFile + QStringLiteral(".stderr")));
    }
    return 0;
}

}  // namespace orvek::winstubs
