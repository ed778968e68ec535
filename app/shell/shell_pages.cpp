#include "shell_pages.h"

#include "computer_info_collector.h"
#include "computer_info_dialog.h"
#include "desktop_info_control.h"
#include "history_screen.h"
#include "info_screen.h"
#include "remote_support_screen.h"
#include "service_request_screen.h"

namespace orvek {

namespace {

// The computer information over the remote-help page, window-modal; the
// dialog deletes itself when closed.
void showComputerInfo(QWidget* page, const RemoteHelpServices& remote, TaskScope& tasks) {
    ComputerInfoCollector& collector = remote.computerInfo;
    auto* dialog = new ComputerInfoDialog(
        page,
        [&collector](std::shared_ptr<RunStop> stop) {
            return collector.collectComputerInfo(std::move(stop));
        },
        remote.launcher, remote.environment, tasks);
    dialog->open();
}

QWidget* createRemoteHelpPage(const ShellPageServices& services) {
    const RemoteHelpServices& remote = services.remoteHelp;
    TaskScope& tasks = services.tasks;
    auto* page = new RemoteSupportScreen(
        services.profile, {remote.support, tasks},
        new DesktopInfoControl({remote.launcher, remote.environment, tasks}));
    QObject::connect(page, &RemoteSupportScreen::computerInfoRequested, page,
                     [page, &remote, &tasks] { showComputerInfo(page, remote, tasks); });
    return page;
}

}  // namespace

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
        case 2:
            page = createRemoteHelpPage(services);
            break;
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
