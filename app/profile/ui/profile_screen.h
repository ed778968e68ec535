#pragma once

#include <qcoro/qcorotask.h>
#include <functional>

#include "controls/app_page.h"
#include "profile/client_profile.h"

namespace orvek {

class OrvekInput;
class OrvekPrimaryButton;
class StatusBox;
class TaskScope;

// Where the customer enters phone, first name, last name and company. The
// screen checks the entries and hands a ready profile to the save action;
// storing it and taking it into use is the action's work.
class ProfileScreen : public AppPage {
    Q_OBJECT

public:
    // Completes when the profile is stored; a ClientProfileStorageFailure
    // carries the text to show.
    using SaveAction = std::function<QCoro::Task<void>(ClientProfile)>;

    // tasks runs the save, which may outlive the screen.
    ProfileScreen(const ClientProfile& profile, SaveAction save, TaskScope& tasks,
                  QWidget* parent = nullptr);

public slots:
    // The shell has taken another profile into use (loaded or saved): the
    // fields start again from it. The shell calls this only then, so what
    // the customer typed survives every other rebuild.
    void setProfile(const orvek::ClientProfile& profile);

private:
    void save();
    QCoro::Task<void> runSave(ClientProfile candidate);
    void showStatus(const QString& message, bool success);

    SaveAction saveAction_;
    TaskScope& tasks_;
    OrvekInput* firstName_;
    OrvekInput* lastName_;
    OrvekInput* company_;
    OrvekInput* phone_;
    OrvekPrimaryButton* saveButton_;
    StatusBox* status_;
};

}  // namespace orvek
