/*
 * Stands in for RustDesk.exe. A bare start records a launch in the tree, and --get-id replays the
 * ID and error text stored in the tree.
 */
#include "rustdesk_stand_in.h"

#include "bad_invocation.h"
#include "standard_streams.h"

namespace orvek::winstubs {

int runRustDesk(const QStringList& arguments, const std::optional<StandInTree>& tree) {
    if (arguments.isEmpty()) {
        // The agent's window; tests see that it was opened.
        if (tree) {
            // Each launch appends one line, so tests can count launches; outside a tree, nothing
            // is recorded.
            tree->appendControlFile(QStringLiteral("rustdesk-launches"), "launched\n");
        }
        return 0;
    }
    if (arguments != QStringList{QStringLiteral("--get-id")}) {
        writeStderr("RustDesk.exe stand-in: unknown arguments\n");
        return kBadInvocation;
    }
    if (tree) {
        // Outside a tree, --get-id prints nothing at all.
        writeStdout(tree->readControlFile(QStringLiteral("rustdesk-id")).value_or(QByteArray()));
        writeStderr(
            tree->readControlFile(QStringLiteral("rustdesk-id.stderr")).value_or(QByteArray()));
    }
    return 0;
}

}  // namespace orvek::winstubs
