/*
 * Checks the shell's two pure state rules. shownScreen picks the screen in a fixed order: a
 * required update first, then the startup check until it is done, then the identity step while it
 * runs, then its failure, and only then the work layout. takeRequiredUpdate compares builds alone
 * when deciding whether a newly found update may replace the one already stored.
 */
#include <gtest/gtest.h>

#include "shell/client_shell_state.h"

namespace orvek {
namespace {

TEST(ShownScreen, FollowsTheOrderOfPrecedence) {
    const RequiredWindowsUpdate update{QStringLiteral("1.0.30"), 31};
    const QString error = QStringLiteral("ошибка");
    // Each row sets four inputs; for example, the row {false, false, true, true} still gives
    // startupCheck, because unfinished checks come before any identity state.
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
    // Each row starts from a default state, so only the fields the row names differ from it.
    for (const auto& row : rows) {
        ClientShellState state;
        if (row.required) {
            state.requiredUpdate = update;
        }
        state.startupChecksDone = row.checksDone;
        state.identityInProgress = row.identityInProgress;
        // Any non-empty text counts as an identity error; its wording plays no part in the choice.
        if (row.identityError) {
            state.identityError = error;
        }
        // The rows carry no label, so the four flags are streamed to name a failing row.
        EXPECT_EQ(shownScreen(state), row.expected)
            << row.required << row.checksDone << row.identityInProgress << row.identityError;
    }
}

TEST(ShownScreen, StartsWithTheStartupCheck) {
    EXPECT_EQ(shownScreen(ClientShellState{}), ShellScreen::startupCheck);
}

// A signed manifest carries no date: one replayed from an older release must
// not retarget the installation, only a greater build replaces what is required.
TEST(RequiredUpdate, OnlyAGreaterBuildReplacesIt) {
    const RequiredWindowsUpdate b31{QStringLiteral("1.0.30"), 31};
    const RequiredWindowsUpdate b32{QStringLiteral("1.0.31"), 32};
    // This shares build 32 with b32 and differs only in the version text, so the "same build
    // again" row shows that the text is never compared.
    const RequiredWindowsUpdate b32Renamed{QStringLiteral("1.0.31-b"), 32};
    const struct {
        const char* what;
        std::optional<RequiredWindowsUpdate> before;
        RequiredWindowsUpdate found;
        bool taken;
    } rows[] = {
        {"first", std::nullopt, b31, true},
        {"newer", b31, b32, true},
        {"older replayed", b32, b31, false},
        {"same build again", b32, b32Renamed, false},
    };
    for (const auto& row : rows) {
        ClientShellState state;
        // The before value may be nullopt, which is the case the "first" row covers.
        state.requiredUpdate = row.before;
        EXPECT_EQ(takeRequiredUpdate(state, row.found), row.taken) << row.what;
        // A refused update leaves the earlier value untouched, whether that value is an update or
        // nullopt.
        EXPECT_EQ(state.requiredUpdate, row.taken ? row.found : row.before) << row.what;
    }
}

}  // namespace
}  // namespace orvek
