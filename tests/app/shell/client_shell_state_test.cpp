#include <gtest/gtest.h>

#include "client_shell_state.h"

namespace orvek {
namespace {

TEST(ShownScreen, FollowsTheOrderOfPrecedence) {
    const RequiredWindowsUpdate update{QStringLiteral("1.0.30"), 31};
    const QString error = QStringLiteral("ошибка");
    const struct {
        bool required;
        bool checksDone;
        bool identityInProgress;
        bool identityError;
        ShellScreen expected;
    } rows[] = {
        // A required update wins over everything, the work layout included.
        {true, false, true, true, ShellScreen::requiredUpdate},
        {true, true, false, false, ShellScreen::requiredUpdate},
        {false, false, true, true, ShellScreen::startupCheck},
        {false, false, false, false, ShellScreen::startupCheck},
        {false, true, true, true, ShellScreen::identityInProgress},
        {false, true, false, true, ShellScreen::identityFailed},
        {false, true, false, false, ShellScreen::work},
    };
    for (const auto& row : rows) {
        ClientShellState state;
        if (row.required) {
            state.requiredUpdate = update;
        }
        state.startupChecksDone = row.checksDone;
        state.identityInProgress = row.identityInProgress;
        if (row.identityError) {
            state.identityError = error;
        }
        EXPECT_EQ(shownScreen(state), row.expected)
            << row.required << row.checksDone << row.identityInProgress << row.identityError;
    }
}

TEST(ShownScreen, StartsWithTheStartupCheck) {
    EXPECT_EQ(shownScreen(ClientShellState{}), ShellScreen::startupCheck);
}

}  // namespace
}  // namespace orvek
