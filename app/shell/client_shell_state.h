#pragma once

#include <QString>
#include <optional>

#include "profile/client_profile.h"
#include "update/required_windows_update.h"

namespace orvek {

// The pages of the side navigation, in its order.
enum class ShellPage { profile, serviceRequest, remoteSupport, about, history };
inline constexpr int kShellPageCount = 5;

// What the shell knows; the shown screen follows from it alone.
struct ClientShellState {
    ShellPage selectedPage = ShellPage::profile;
    ClientProfile profile;
    bool updateCheckRunning = false;
    bool startupChecksDone = false;
    std::optional<RequiredWindowsUpdate> requiredUpdate;
    bool identityReady = false;
    // True from the start: the identity step follows the startup check.
    bool identityInProgress = true;
    std::optional<QString> identityError;
};

// The shell's full-window screens, in their order of precedence.
enum class ShellScreen { requiredUpdate, startupCheck, identityInProgress, identityFailed, work };

// The first screen that applies: a required update overrides everything,
// then the startup check, the identity step, its failure, and the work layout.
ShellScreen shownScreen(const ClientShellState& state);

// Makes found the required update unless one of the same or a greater build
// already is: a signed manifest carries no date, so an older one replayed
// must not retarget the installation. True when found was taken.
bool takeRequiredUpdate(ClientShellState& state, const RequiredWindowsUpdate& found);

}  // namespace orvek
