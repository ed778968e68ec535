/*
 * Checks the helpers that read identity data left by an older client. They are legacyStringHash
 * over UTF-16 code units, the preference keys built from a computer name, the test of whether an
 * unbound identifier belongs to this computer, and the Windows user name taken from USERNAME and
 * USERDOMAIN. Each test is a table of inputs and expected values run in a loop.
 */
#include "identity/legacy_identity.h"

#include <gtest/gtest.h>

#include "identity/legacy_string_hash.h"
#include "identity/windows_user_name.h"
#include "platform/qt/qt_environment.h"
#include "scoped_variable.h"

namespace orvek {
namespace {

using test::ScopedVariable;

TEST(LegacyStringHash, MatchesTheOlderClientsValues) {
    // Worked out apart from this code, over UTF-16 code units.
    const std::pair<QString, quint32> cases[] = {
        {"", 1},  // 0 is never a hash
        {"a", 170824770},
        {"DESKTOP-ABC123", 1064265301},
        {"desktop-abc123", 226409324},
        {" ORVEK-PC ", 622851451},
        {"Офис-ПК", 564210210},
        {"WIN-😀", 615729052},  // a surrogate pair is two units
    };
    for (const auto& [text, hash] : cases) {
        EXPECT_EQ(legacyStringHash(text), hash) << text.toStdString();
    }
}

// A host name that trims to nothing, such as a lone tab, still yields a key, as the second case
// shows.
TEST(LegacyIdentityKeys, MachineKeyEncodesTheTrimmedLowerCaseName) {
    const struct {
        const char* name;
        QString hostName;
        const char* key;
    } cases[] = {
        {"device_id_v2", " ORVEK-PC ", "device_id_v2_machine_b3J2ZWstcGM"},
        {"client_access_token_v1", "\t", "client_access_token_v1_machine_dW5rbm93bi1ob3N0"},
        {"device_id_v2", "Офис-ПК", "device_id_v2_machine_0L7RhNC40YEt0L_Qug"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(machinePreferenceKey(c.name, c.hostName), QString(c.key));
    }
}

// An identifier matches only when it starts with "windows-" and its last part is the hash of the
// host name exactly as given. The name is neither lower-cased nor trimmed, and a hash with an
// extra leading digit does not match.
TEST(LegacyIdentityKeys, UnboundIdentifierMustEndWithThisComputersHash) {
    const struct {
        const char* deviceId;
        QString hostName;
        bool matches;
    } cases[] = {
        {"windows-1600000000000000-51864295", "ORVEK-PC", true},
        {"windows-1600000000000000-50909256", "ORVEK-PC", false},  // hash of "orvek-pc"
        {"windows-1600000000000000-151864295", "ORVEK-PC", false},
        {"android-1600000000000000-51864295", "ORVEK-PC", false},
        {"windows-1600000000000000-622851451", " ORVEK-PC ", true},  // the name untrimmed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(legacyDeviceMatchesCurrentComputer(c.deviceId, c.hostName), c.matches)
            << c.deviceId;
    }
}

TEST(WindowsUserName, DomainAndUserWhenBothAreKnown) {
    const struct {
        std::optional<QByteArray> user;
        std::optional<QByteArray> domain;
        const char* expected;
    } cases[] = {
        {"anna", "OFFICE", "OFFICE\\anna"},
        {" anna ", "\tOFFICE ", "OFFICE\\anna"},
        {"anna", std::nullopt, "anna"},
        {"anna", "  ", "anna"},
        {"OFFICE\\anna", "OTHER", "OFFICE\\anna"},
        {std::nullopt, "OFFICE", ""},
    };
    // ScopedVariable sets each variable, or unsets it for nullopt, for one pass only. A user name
    // that already holds a backslash is kept as it is, a blank domain leaves only the user, and an
    // unset user gives an empty name.
    for (const auto& c : cases) {
        ScopedVariable user("USERNAME", c.user);
        ScopedVariable domain("USERDOMAIN", c.domain);
        EXPECT_EQ(windowsUserName(QtEnvironment()), QString(c.expected))
            << c.user.value_or("(unset)").toStdString();
    }
}

}  // namespace
}  // namespace orvek
