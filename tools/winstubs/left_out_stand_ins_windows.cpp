// What the Windows build of the stand-ins leaves out: the computer
// description reads /proc and /sys, the signature check needs OpenSSL and the
// update helper forks and serves through cpp-httplib. Their invocations are
// still recognised, so a test that reaches one learns why it failed.

#include "bad_invocation.h"
#include "computer_info_stand_in.h"
#include "signature_check_stand_in.h"
#include "standard_streams.h"
#include "update_helper_stand_in.h"

namespace orvek::winstubs {

namespace {

int leftOut(const QByteArray& what) {
    writeStderr("powershell.exe stand-in: " + what +
                " is not in the Windows build of the stand-ins\n");
    return kBadInvocation;
}

}  // namespace

int describeThisMachine(const std::optional<StandInTree>& /*tree*/) {
    return leftOut("the computer description");
}

int checkSignature(const QString& /*input*/) {
    return leftOut("the signature check");
}

int runUpdateHelper(const UpdateHelperCall& /*call*/, const std::optional<StandInTree>& /*tree*/) {
    return leftOut("the update helper");
}

}  // namespace orvek::winstubs
