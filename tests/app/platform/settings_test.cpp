/*
 * Tests withDevelopmentOrigins, which in a development build lets environment variables replace a
 * few fields of the built Settings. The origin cases show that only set, non-blank values count,
 * trimmed, and that every other field stays as built. The port cases show which texts may replace
 * the two port numbers. ScopedVariable sets each variable for one case only, and PrintTo lets
 * failures show the compared settings.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/qt/qt_environment.h"
#include "platform/settings.h"
#include "scoped_variable.h"

namespace orvek {

// gtest uses this to print Settings in failure messages; it prints the three origin fields these
// tests change.
void PrintTo(const Settings& settings, std::ostream* out) {
    *out << settings.requestOrigin.toStdString() << " | " << settings.websiteOrigin.toStdString()
         << " | " << settings.nominatimBase.toStdString() << " | ...";
}

namespace {

using test::ScopedVariable;

// Only a development build can take its origins from the environment; in any
// other build the function does not exist.
#if ORVEK_DEVELOPMENT
TEST(DevelopmentOrigins, SetAndNonEmptyVariablesReplaceOnlyTheOrigins) {
    // Every field has a distinct value, so comparing whole Settings catches a change to any field
    // other than the three origins.
    const Settings built{
        "https://requests.orvek.kz",
        "https://orvek.kz",
        "rustdesk.orvek.kz",
        "<RSAKeyValue>release</RSAKeyValue>",
        "ABCDEF",
        "https://nominatim.openstreetmap.org",
        "https://2gis.kz/geo/",
        "https://2gis.kz/almaty/search/ORVEK",
        "+7 727 355 00 00",
        "+77273550000",
        "service@orvek.kz",
        "г. Алматы, ул. Жибек Жолы, 50",
    };
    // Each case gives the three variables (nullopt for unset) and the origins expected afterwards.
    const struct {
        const char* name;
        std::optional<QByteArray> request, website, nominatim;
        QString expectedRequest, expectedWebsite, expectedNominatim;
    } cases[] = {
        {"none set", std::nullopt, std::nullopt, std::nullopt, built.requestOrigin,
         built.websiteOrigin, built.nominatimBase},
        {"all set", "http://127.0.0.1:40001", "http://127.0.0.1:40002", " http://127.0.0.1:40003 ",
         "http://127.0.0.1:40001", "http://127.0.0.1:40002", "http://127.0.0.1:40003"},
        {"empty and blank ones count as not set", "http://127.0.0.1:40001", "", "  ",
         "http://127.0.0.1:40001", built.websiteOrigin, built.nominatimBase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedVariable request("ORVEK_DEV_REQUEST_ORIGIN", c.request);
        const ScopedVariable website("ORVEK_DEV_WEBSITE_ORIGIN", c.website);
        const ScopedVariable nominatim("ORVEK_DEV_NOMINATIM_BASE", c.nominatim);

        const Settings settings = withDevelopmentOrigins(built, QtEnvironment());

        Settings expected = built;
        expected.requestOrigin = c.expectedRequest;
        expected.websiteOrigin = c.expectedWebsite;
        expected.nominatimBase = c.expectedNominatim;
        // Whole Settings are compared, so any change outside the three origins also fails.
        EXPECT_EQ(settings, expected);
    }
}

TEST(DevelopmentOrigins, OnlyPortNumbersReplaceTheRustDeskPorts) {
    // Only the host is set; the unset case shows the built ports are 21116 and 21117.
    Settings built;
    built.rustDeskHost = "127.0.0.1";
    const struct {
        std::optional<QByteArray> id, relay;
        quint16 expectedId, expectedRelay;
    } cases[] = {
        {std::nullopt, std::nullopt, 21116, 21117},
        {"40116", " 40117 ", 40116, 40117},
        {"0", "65536", 21116, 21117},
        {"21116x", "", 21116, 21117},
    };
    // "0" and "65536" are outside a port's range, "21116x" has trailing text and "" is empty, so
    // all of these keep the built ports; " 40117 " is trimmed and taken.
    for (const auto& c : cases) {
        const ScopedVariable id("ORVEK_DEV_RUSTDESK_ID_PORT", c.id);
        const ScopedVariable relay("ORVEK_DEV_RUSTDESK_RELAY_PORT", c.relay);
        const Settings settings = withDevelopmentOrigins(built, QtEnvironment());
        EXPECT_EQ(settings.rustDeskIdPort, c.expectedId) << c.id.value_or("unset").constData();
        EXPECT_EQ(settings.rustDeskRelayPort, c.expectedRelay);
    }
}
#endif

}  // namespace
}  // namespace orvek
