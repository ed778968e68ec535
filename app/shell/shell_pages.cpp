#include "shell_pages.h"

#include "desktop_info_control.h"
#include "history_screen.h"
#include "info_screen.h"
#include "remote_support_screen.h"
#include "service_request_screen.h"

namespace orvek {

QWidget* createShellPage(ShellPage which, const ShellPageServices& services) {
    QWidget* page = nullptr;
    switch (which) {
        case ShellPage::profile:
            page = new ProfileScreen(services.profile, services.saveProfile, services.tasks);
            break;
        case ShellPage::serviceRequest:
            page = new ServiceRequestScreen(
                services.profile, {services.backend, services.registration, services.tasks,
                                   services.requestFacilities});
            break;
        case ShellPage::remoteSupport: {
            const RemoteSupportPageServices& remote = services.remoteSupport;
            page = new RemoteSupportScreen(
                services.profile, remote,
                new DesktopInfoControl({remote.launcher, remote.environment, remote.tasks}));
            break;
        }
        case ShellPage::about:
            page = new InfoScreen(services.company, services.urls);
            break;
        case ShellPage::history:
            page = new HistoryScreen(services.profile,
                                     {services.backend, services.registration, services.tasks});
            break;
    }
    page->setObjectName(QStringLiteral("page%1").arg(static_cast<int>(which)));
    return page;
}

}  // namespace orvek
