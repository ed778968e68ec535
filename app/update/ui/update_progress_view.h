#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "update/update_progress.h"

class QLabel;
class QProgressBar;

namespace orvek {

class InAppUpdateController;
class TaskScope;
class UpdateActionButton;

// The live block of the required-update gate: the progress text (a live
// region that screen readers announce, red when the attempt failed), a bar
// while the attempt runs, the one action button and the restart note. It
// follows every change of the controller.
class UpdateProgressControls : public QWidget {
    Q_OBJECT

public:
    using InstallAction = std::function<void()>;

    // The controller must outlive the controls or be a QObject that goes
    // first; a status query runs in tasks.
    UpdateProgressControls(InAppUpdateController& controller, TaskScope& tasks,
                           InstallAction install, QWidget* parent = nullptr);

    // Shows this progress; called on every change of the controller.
    void showProgress(const UpdateProgress& progress);

private:
    void press();

    QPointer<InAppUpdateController> controller_;
    TaskScope& tasks_;
    InstallAction install_;
    UpdateProgress shown_;
    bool shownOnce_ = false;
    QLabel* text_;
    QProgressBar* bar_;
    UpdateActionButton* button_;
    QLabel* note_;
};

}  // namespace orvek
