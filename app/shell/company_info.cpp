/*
 * Assembles the info page's CompanyInfo in one value: service and website addresses from the
 * backend, contact fields from the build's settings.
 */
#include "shell/company_info.h"

#include "backend/service_backend.h"
#include "platform/settings.h"

namespace orvek {

CompanyInfo companyInfo(const ServiceBackend& backend, const Settings& settings) {
    CompanyInfo info;
    // The backend numbers tiles from 1 and the array is indexed from 0, so tile 1 lands in
    // servicePages[0].
    for (int tile = 1; tile <= kServiceTileCount; ++tile) {
        info.servicePages[static_cast<std::size_t>(tile - 1)] = backend.serviceTileAddress(tile);
    }
    info.servicePage = backend.servicePageAddress();
    info.phoneDisplay = settings.companyPhoneDisplay;
    // The dial form of the number goes after the tel: scheme; the display form is only shown.
    info.callLink = QUrl(QStringLiteral("tel:") + settings.companyPhoneDial);
    info.email = settings.companyEmail;
    info.shopAddress = settings.shopAddress;
    info.mapLink = QUrl(settings.twoGisSearchLink);
    return info;
}

}  // namespace orvek
