#include "session_query.h"

#include <QFile>

#include "behaviour_override.h"
#include "standard_streams.h"

namespace orvek::winstubs {

bool isSessionQuery(const QStringList& arguments) {
    static const QStringList query{
        QStringLiteral("-NoLogo"),
        QStringLiteral("-NoProfile"),
        QStringLiteral("-NonInteractive"),
        QStringLiteral("-Command"),
        QStringLiteral(
            "[Console]::Out.Write([System.Diagnostics.Process]::GetCurrentProcess().SessionId)"),
    };
    return arguments == query;
}

int runSessionQuery(const std::optional<StandInTree>& tree) {
    QByteArray session = "1";
    if (tree) {
        const BehaviourOverride behaviour =
            BehaviourOverride::load(tree->behaviourFile(QStringLiteral("powershell.exe.session")));
        if (const std::optional<int> exitCode = behaviour.apply()) {
            return *exitCode;
        }
        QFile file(tree->root() + QStringLiteral("/.winstubs/session-id"));
        if (file.open(QIODevice::ReadOnly)) {
            session = file.readAll().trimmed();
        }
    }
    writeStdout(session);
    return 0;
}

}  // namespace orvek::winstubs
