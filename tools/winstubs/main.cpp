// One program that stands in for several Windows tools; the name it was
// started under picks the tool.

#include <QFileInfo>
#include <QStringList>
#include <exception>
#include <map>

#include "bad_invocation.h"
#include "behaviour_override.h"
#include "mmc_stand_in.h"
#include "powershell_stand_in.h"
#include "process_start.h"
#include "registry_stand_in.h"
#include "rustdesk_stand_in.h"
#include "service_control_stand_in.h"
#include "stand_in_tree.h"
#include "standard_streams.h"

namespace {

using namespace orvek::winstubs;

using Tool = int (*)(const QStringList& arguments, const std::optional<StandInTree>& tree);

const std::map<QString, Tool> kTools{
    {QStringLiteral("mmc.exe"), &runMmc},
    {QStringLiteral("powershell.exe"), &runPowerShell},
    {QStringLiteral("reg.exe"), &runRegistry},
    {QStringLiteral("rustdesk.exe"), &runRustDesk},
    {QStringLiteral("sc.exe"), &runServiceControl},
};

// Dispatches on the name the program was started under. Each call is logged before the behaviour
// file is read, so calls that a behaviour makes hang or fail are still recorded.
int run(const QString& programPath, const QStringList& arguments) {
    // Only the lowercased file name counts, so /t/bin/SC.EXE selects sc.exe.
    const QString program = QFileInfo(programPath).fileName().toLower();
    const std::optional<StandInTree> tree = StandInTree::containing(programPath);
    if (tree) {
        tree->logCall(program, arguments);
    }
    if (const std::optional<int> exitCode = applyBehaviour(tree, program)) {
        return *exitCode;
    }
    const auto tool = kTools.find(program);
    if (tool == kTools.end()) {
        writeStderr("winstub: no stand-in is called " + program.toUtf8() + '\n');
        return kBadInvocation;
    }
    return tool->second(arguments, tree);
}

}  // namespace

int main(int argc, char** argv) {
    // Switched before anything is written, so all output goes out unchanged.
    useBinaryStandardStreams();
    const QStringList line = commandLine(argc, argv);
    try {
        return run(line.value(0), line.mid(1));
    } catch (const std::exception& failure) {
        writeStderr(QByteArray("winstub: ") + failure.what() + '\n');
        return kBadInvocation;
    }
}
