/*
 * Builds the shell's pages from one bundle of services. createShellPage switches on the page and
 * hands each screen the parts of ShellPageServices it needs. The remote-help page is assembled
 * here with its desktop info control. Its request for computer information opens a dialog that
 * collects through the collector in RemoteHelpServices. Background work of all pages runs in the
 * shared TaskScope.
 */
#include "shell/shell_pages.h"

#include "branding/ui/desktop_info_control.h"
#include "computer_info/computer_info_collector.h"
#include "computer_info/ui/computer_info_dialog.h"
#include "remote/ui/remote_support_screen.h"
#include "requests/ui/history_screen.h"
#include "requests/ui/service_request_screen.h"
#include "shell/info_screen.h"

namespace orvek {

namespace {

// The computer information over the remote-help page, window-modal; the
// dialog deletes itself when closed.
void showComputerInfo(QWidget* page, const RemoteHelpServices& remote, TaskScope& tasks) {
    // The lambda keeps only a reference to the collector, so the collector has to outlive the
    // dialog.
    ComputerInfoCollector& collector = remote.computerInfo;
    auto* dialog = new ComputerInfoDialog(
        page,
        [&collector](std::shared_ptr<RunStop> stop) {
            // The dialog supplies the RunStop, and its ownership moves into the collection call.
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
    // The page is the connection's context, so the connection dies with the page. remote and tasks
    // are captured by reference and must outlive the page.
    QObject::connect(page, &RemoteSupportScreen::computerInfoRequested, page,
                     [page, &remote, &tasks] { showComputerInfo(page, remote, tasks); });
    return page;
}

}  // namespace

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
        case ShellPage::remoteSupport:
            page = createRemoteHelpPage(services);
            break;
        case ShellPage::about:
            page = new InfoScreen(services.company, services.urls);
            break;
        case ShellPage::history:
            page = new HistoryScreen(services.profile,
                                     {services.backend, services.registration, services.tasks,
                                      services.requestFacilities.outbox});
            break;
    }
    // The name carries the enum's integer value, the same number navEntryName puts in the matching
    // navigation entry's name.
    page->setObjectName(QStringLiteral("page%1").arg(static_cast<int>(which)));
    return page;
}

}  // namespace orvek
