#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

#include "branding/desktop_info.h"
#include "controls/orvek_panel.h"

class QLabel;

namespace orvek {

class ProgressSpinner;
class TaskScope;
class ToggleSwitch;

// The switch for the company's information block on the wallpaper. It reads
// the block's state once when it is made and again after every switch; it
// does not watch the registry.
//
//   not read (spinner) --read--> on | off (switch)
//   on | off --flip--> busy (spinner, no message)
//                      --> on | off with the message for the state reached:
//                          green when it is the one asked for, red otherwise;
//                          or the failure message in red, after a fresh read
//
// A read that fails counts as off. While busy the switch is not shown, so no
// second switch can start from the same control.
class DesktopInfoControl : public OrvekPanel {
    Q_OBJECT

public:
    // All of it outlives every read and switch the control starts.
    struct Services {
        ProcessLauncher& launcher;
        const Environment& environment;
        TaskScope& tasks;
    };

    explicit DesktopInfoControl(Services services, DesktopInfoLimits limits = {},
                                QWidget* parent = nullptr);

private:
    QCoro::Task<void> refresh();
    // The switch's handler: value is the state asked for.
    QCoro::Task<void> setBlockEnabled(bool value);
    void showState();

    TaskScope& tasks_;
    DesktopInfo info_;
    // None until the first read ends.
    std::optional<bool> enabled_;
    bool busy_ = false;
    std::optional<QString> message_;
    bool messageIsSuccess_ = true;

    ToggleSwitch* switch_;
    ProgressSpinner* progress_;
    QLabel* messageLabel_;
};

}  // namespace orvek
