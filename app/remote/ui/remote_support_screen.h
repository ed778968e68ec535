#pragma once

#include <qcoro/qcorotask.h>

#include "controls/app_page.h"
#include "platform/task_scope.h"
#include "profile/client_profile.h"
#include "remote/remote_support.h"

namespace orvek {

class OrvekPrimaryButton;
class OrvekOutlineButton;
class ProfileSummary;
class StatusBox;

// What the remote-help page works with; all of it outlives every operation
// the page starts.
struct RemoteSupportPageServices {
    RemoteSupport& support;
    TaskScope& tasks;
};

// The remote-help page: a notice, the profile, "Получить удалённую помощь",
// "Открыть модуль", "Сведения о компьютере", the outcome and, at the bottom,
// the desktop branding switch. "Сведения о компьютере" asks for the computer
// information through computerInfoRequested: the shell, which composes the
// pages, opens it over the page.
//
// The shell makes the page afresh on every visit. An operation the page
// started goes on after it is gone, showing nothing more; the request itself
// is then not sent.
class RemoteSupportScreen : public AppPage {
    Q_OBJECT

public:
    using Services = RemoteSupportPageServices;

    // brandingControl: the desktop branding switch, which the page takes
    // over; none leaves its place empty.
    RemoteSupportScreen(const ClientProfile& profile, Services services,
                        QWidget* brandingControl = nullptr, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }

public slots:
    void setProfile(const orvek::ClientProfile& profile);

signals:
    void computerInfoRequested();

private:
    void requestSupport();
    void openRustDesk();
    QCoro::Task<void> runRequest(ClientProfile profile);
    QCoro::Task<void> runOpen();
    RemoteSupportView view();
    void showStatus(const QString& message, bool success);
    void setBusy(bool busy);

    Services services_;
    ClientProfile profile_;
    bool busy_ = false;
    ProfileSummary* summary_;
    OrvekPrimaryButton* requestButton_;
    OrvekOutlineButton* openButton_;
    OrvekOutlineButton* computerInfoButton_;
    StatusBox* status_;
};

}  // namespace orvek
