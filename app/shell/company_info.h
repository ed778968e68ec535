#pragma once

#include <QString>
#include <QUrl>
#include <array>

#include "backend/service_endpoints.h"

namespace orvek {

class ServiceBackend;
struct Settings;

// What the info page shows and opens: the company's contacts and links.
struct CompanyInfo {
    // The pages of the five service tiles, in the tiles' order.
    std::array<QUrl, kServiceTileCount> servicePages;
    // Shown as the website contact.
    QUrl servicePage;
    QString phoneDisplay;
    QUrl callLink;
    QString email;
    QString shopAddress;
    QUrl mapLink;
};

// From the backend's addresses and the build's contact settings.
CompanyInfo companyInfo(const ServiceBackend& backend, const Settings& settings);

}  // namespace orvek
