#pragma once

#include "controls/orvek_button.h"

namespace orvek {

class ProgressSpinner;

// The filled main button of a screen. While busy it shows a spinner and
// "Подождите...", is disabled and ignores clicks even when it has an action.
class OrvekPrimaryButton : public OrvekButton {
    Q_OBJECT

public:
    OrvekPrimaryButton(const QString& label, const QString& iconName, Action action = {},
                       QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    QString shownLabel() const override;
    bool drawsIcon() const override { return !busy_; }
    bool acceptsClicks() const override { return !busy_; }
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressSpinner* spinner_;
    bool busy_ = false;
};

}  // namespace orvek
