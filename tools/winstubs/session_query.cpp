/*
 * Recognises powershell.exe's session-number command by an exact match of all its arguments. It
 * answers from the tree, after first letting a behaviour file override the result.
 */
#include "session_query.h"

#include "behaviour_override.h"
#include "standard_streams.h"

namespace orvek::winstubs {

bool isSessionQuery(const QStringList& arguments) {
    // Kept apart from the client's copy on purpose: an independent check.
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
    // The behaviour file decides first; when it yields an exit code, nothing is printed here.
    if (const std::optional<int> exitCode =
            applyBehaviour(tree, QStringLiteral("powershell.exe.session"))) {
        return *exitCode;
    }
    const std::optional<QByteArray> session =
        tree ? tree->readControlFile(QStringLiteral("session-id")) : std::nullopt;
    // The file's text is trimmed and printed without a line end. With no tree or no file, the
    // answer is 1.
    writeStdout(session ? session->trimmed() : QByteArray("1"));
    return 0;
}

}  // namespace orvek::winstubs
