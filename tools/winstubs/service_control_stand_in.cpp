/*
 * Answers sc.exe's "query NAME" from a per-service state file in the tree. It prints sc.exe's
 * layout for a running or stopped service, or the not-installed text with exit code 1060.
 */
#include "service_control_stand_in.h"

#include <stdexcept>

#include "bad_invocation.h"
#include "standard_streams.h"

namespace orvek::winstubs {

namespace {

constexpr int kServiceDoesNotExist = 1060;

// The two texts that differ between states; they are spliced into the fixed report.
struct State {
    const char* line;      // the code and name sc.exe shows
    const char* exitCode;  // WIN32_EXIT_CODE
};

std::optional<State> stateOf(const StandInTree& tree, const QString& service) {
    const QString stateFile = QStringLiteral("services/") + service;
    // Only a missing file means not installed. The content is trimmed, so "running\n" counts as
    // running. Any other text throws.
    const std::optional<QByteArray> content = tree.readControlFile(stateFile);
    if (!content) {
        return std::nullopt;
    }
    const QByteArray state = content->trimmed();
    if (state == "running") {
        // The running line carries its own CRLF and the indented flags line, so this one field
        // covers two report lines.
        return State{
            "4  RUNNING \r\n                                (STOPPABLE, NOT_PAUSABLE, "
            "IGNORES_SHUTDOWN)",
            "0  (0x0)"};
    }
    if (state == "stopped") {
        return State{"1  STOPPED ", "1077  (0x435)"};
    }
    throw std::runtime_error("bad service state file .winstubs/" + stateFile.toStdString());
}

}  // namespace

int runServiceControl(const QStringList& arguments, const std::optional<StandInTree>& tree) {
    // query is matched case-sensitively, and exactly one service name must follow it.
    if (arguments.size() != 2 || arguments.first() != QStringLiteral("query")) {
        writeStderr("sc.exe stand-in: only \"query NAME\" is known\n");
        return kBadInvocation;
    }
    const QByteArray name = arguments.last().toUtf8();
    // Without a tree no service exists, so the not-installed text goes to standard output.
    const std::optional<State> state = tree ? stateOf(*tree, arguments.last()) : std::nullopt;
    if (!state) {
        writeStdout(
            "[SC] EnumQueryServicesStatus:OpenService FAILED 1060:\r\n\r\n"
            "The specified service does not exist as an installed service.\r\n\r\n");
        return kServiceDoesNotExist;
    }
    writeStdout("\r\nSERVICE_NAME: " + name + " \r\n" +
                "        TYPE               : 10  WIN32_OWN_PROCESS  \r\n" +
                "        STATE              : " + state->line + "\r\n" +
                "        WIN32_EXIT_CODE    : " + state->exitCode + "\r\n" +
                "        SERVICE_EXIT_CODE  : 0  (0x0)\r\n" +
                "        CHECKPOINT         : 0x0\r\n" + "        WAIT_HINT          : 0x0\r\n");
    return 0;
}

}  // namespace orvek::winstubs
