#include "shell_pages.h"

#include "desktop_info_control.h"
#include "history_screen.h"
#include "info_screen.h"
#include "remote_support_screen.h"
#include "service_request_screen.h"

namespace orvek {

QWidget* createShellPage(int index, const ShellPageServices& services) {
    QWidget* page = nullptr;
    switch (index) {
        case 0:
            page = new ProfileScreen(services.profile, services.saveProfile, services.tasks);
            break;
        case 1:
            page = new ServiceRequestScreen(
                services.profile, {services.backend, services.registration, services.tasks,
                                   services.requestFacilities});
            break;
        case 2: {
            const RemoteSupportPageServices& remote = services.remoteSupport;
            page = new RemoteSupportScreen(
                services.profile, remote,
                new DesktopInfoControl({remote.launcher, remote.environment, remote.tasks}));
            break;
        }
        case 3:
            page = new InfoScreen(services.company, services.urls);
            break;
        default:
            page = new HistoryScreen(services.profile,
                                     {services.backend, services.registration, services.tasks});
            break;
    }
    page->setObjectName(QStringLiteral("page%1").arg(index));
    return page;
}

}  // namespace orvek
