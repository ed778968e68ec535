#pragma once

#include <QString>

namespace orvek {

class Environment;

// A development build talks plain http to the development server on loopback
// and carries a development key. Any other build speaks only https.
#if defined(ORVEK_DEVELOPMENT) && ORVEK_DEVELOPMENT
inline constexpr bool kDevelopmentBuild = true;
#else
inline constexpr bool kDevelopmentBuild = false;
#endif

// Values fixed at build time (CMake cache variables). Nothing at run time can
// change them in a release build, so it always talks to its own servers and
// trusts only its own release key.
struct Settings {
    QString requestOrigin;
    QString websiteOrigin;
    QString rustDeskHost;
    QString releasePublicKeyXml;
    QString updateHelperSha256;
    QString nominatimBase;
    QString twoGisLocationBase;
    QString twoGisSearchLink;
    QString companyPhoneDisplay;
    QString companyPhoneDial;
    QString companyEmail;
    QString shopAddress;
    // The RustDesk server's ID server and relay, on rustDeskHost.
    quint16 rustDeskIdPort = 21116;
    quint16 rustDeskRelayPort = 21117;

    bool operator==(const Settings&) const = default;
};

// The values this build was configured with (the CMake cache variables).
Settings compiledSettings();

// The values this build runs with, taken once: the compiled ones, in a
// development build with the environment's origins (withDevelopmentOrigins
// over the process environment). Defined with the Qt adapters, since it reads
// the environment: the composition root, tools and tests call it.
const Settings& buildSettings();

#if defined(ORVEK_DEVELOPMENT) && ORVEK_DEVELOPMENT
// Development builds only, for end-to-end runs against a development server
// on a port of their own: ORVEK_DEV_REQUEST_ORIGIN, ORVEK_DEV_WEBSITE_ORIGIN
// and ORVEK_DEV_NOMINATIM_BASE, when set and not empty, replace the origins;
// ORVEK_DEV_RUSTDESK_ID_PORT and ORVEK_DEV_RUSTDESK_RELAY_PORT, when they are
// port numbers, replace the RustDesk server's ports.
// A release build has no such function, so its environment cannot point it
// elsewhere.
Settings withDevelopmentOrigins(Settings settings, const Environment& environment);
#endif

}  // namespace orvek
