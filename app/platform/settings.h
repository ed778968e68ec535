#pragma once

#include <QString>

namespace orvek {

// Values fixed at build time (CMake cache variables). Nothing at run time can
// change them, so a release build always talks to its own servers and trusts
// only its own release key.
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
};

// The values this build was configured with.
const Settings& buildSettings();

}  // namespace orvek
