#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

#include "platform/http_client.h"

namespace orvek {

enum class ServiceMethod { get, postJson, postMultipart };

// The request server serves everything under "/api/" but the version check;
// the public website serves the version check and the pages customers see.
enum class ServiceOrigin { requestServer, website };

// One call the client makes to the company's server. Calls to the request
// server also carry the client headers.
struct ServiceEndpoint {
    ServiceMethod method;
    ServiceOrigin origin;
    QString path;
    QStringList queryKeys;
    HttpHeaders extraHeaders;
    // For the whole call, unless scope says otherwise.
    std::chrono::milliseconds timeLimit;
    // Multipart calls only: how much of the call the time limit covers.
    DeadlineScope scope = DeadlineScope::wholeCall;
};

// Every call the client makes, with the product's time limits; tests pass
// shorter ones.
struct ServiceEndpoints {
    ServiceEndpoint registerApp{
        ServiceMethod::postJson,
        ServiceOrigin::requestServer,
        QStringLiteral("/api/app/register"),
        {},
        {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
        std::chrono::seconds(15)};
    ServiceEndpoint pushMessages{
        ServiceMethod::get,
        ServiceOrigin::requestServer,
        QStringLiteral("/api/push/messages"),
        {QStringLiteral("target"), QStringLiteral("device_id"), QStringLiteral("after_id")},
        {{"Accept", "application/json"}},
        std::chrono::seconds(10)};
    // The two multipart calls: the limit covers sending and the answer's
    // status and headers, and the answer's body comes without one.
    ServiceEndpoint serviceRequest{ServiceMethod::postMultipart,
                                   ServiceOrigin::requestServer,
                                   QStringLiteral("/api/requests/service"),
                                   {},
                                   {},
                                   std::chrono::seconds(60),
                                   DeadlineScope::untilHeaders};
    ServiceEndpoint requestHistory{ServiceMethod::get,
                                   ServiceOrigin::requestServer,
                                   QStringLiteral("/api/requests/history"),
                                   {QStringLiteral("phone")},
                                   {},
                                   std::chrono::seconds(25)};
    ServiceEndpoint supportRequest{ServiceMethod::postMultipart,
                                   ServiceOrigin::requestServer,
                                   QStringLiteral("/api/support/request"),
                                   {},
                                   {},
                                   std::chrono::seconds(30),
                                   DeadlineScope::untilHeaders};
    ServiceEndpoint rustDeskReady{ServiceMethod::get,
                                  ServiceOrigin::requestServer,
                                  QStringLiteral("/api/support/rustdesk-ready"),
                                  {QStringLiteral("rustdesk_id")},
                                  {},
                                  std::chrono::seconds(6)};
    ServiceEndpoint versionCheck{
        ServiceMethod::get,
        ServiceOrigin::website,
        QStringLiteral("/api/app/version/windows_client"),
        {QStringLiteral("current_build"), QStringLiteral("ts")},
        {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}},
        std::chrono::seconds(8)};
};

// Addresses the client names but does not call itself.
// The installer on the website: the only download a release may point at.
inline const QString kInstallerPath = QStringLiteral("/downloads/ORVEK_Service_Setup.exe");
// The website's service page, shown as a contact.
inline const QString kServicePagePath = QStringLiteral("/service");
// The request server's pages "/1" to "/5", opened in the browser.
inline constexpr int kServiceTileCount = 5;

}  // namespace orvek
