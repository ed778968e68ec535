/*
 * Accepts exactly the one argument devmgmt.msc and exits with 0; any other list, whether longer,
 * shorter or different, prints an error and returns kBadInvocation.
 */
#include "mmc_stand_in.h"

#include "bad_invocation.h"
#include "standard_streams.h"

namespace orvek::winstubs {

int runMmc(const QStringList& arguments, const std::optional<StandInTree>&) {
    if (arguments != QStringList{QStringLiteral("devmgmt.msc")}) {
        writeStderr("mmc.exe stand-in: only devmgmt.msc is known\n");
        return kBadInvocation;
    }
    return 0;
}

}  // namespace orvek::winstubs
