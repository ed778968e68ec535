#include "client_shell_state.h"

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

}  // namespace orvek
