/*
 * Pure functions over ClientShellState: one picks the screen the state calls for, the other
 * decides whether a found release becomes the required one.
 */
#include "shell/client_shell_state.h"

namespace orvek {

ShellScreen shownScreen(const ClientShellState& state) {
    if (state.requiredUpdate) {
        return ShellScreen::requiredUpdate;
    }
    if (!state.startupChecksDone) {
        return ShellScreen::startupCheck;
    }
    if (state.identityInProgress) {
        return ShellScreen::identityInProgress;
    }
    if (state.identityError) {
        return ShellScreen::identityFailed;
    }
    return ShellScreen::work;
}

bool takeRequiredUpdate(ClientShellState& state, const RequiredWindowsUpdate& found) {
    // For example, while holding build 12, a found 12 or 11 is refused and a found 13 is taken.
    if (state.requiredUpdate && state.requiredUpdate->build >= found.build) {
        return false;
    }
    state.requiredUpdate = found;
    return true;
}

}  // namespace orvek
