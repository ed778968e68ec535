/*
 * A filled OrvekButton with a busy state. setBusy shows or hides a spinner child, and through the
 * overridden hooks and refreshState swaps the label, drops the icon and blocks clicks. The spinner
 * is kept centred on the icon's place after each change of state and size.
 */
#include "controls/orvek_primary_button.h"

#include "controls/progress_spinner.h"

namespace orvek {

OrvekPrimaryButton::OrvekPrimaryButton(const QString& label, const QString& iconName, Action action,
                                       QWidget* parent)
    : OrvekButton(Fill::filled, label, iconName, std::move(action), parent),
      spinner_(new ProgressSpinner(18, Qt::white, this)) {
    spinner_->hide();
}

void OrvekPrimaryButton::setBusy(bool busy) {
    // Setting the current state again does nothing.
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    spinner_->setVisible(busy_);
    refreshState();
    // The spinner is moved after refreshState because the busy label changes the visible label
    // width and with it the icon's position.
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

QString OrvekPrimaryButton::shownLabel() const {
    return busy_ ? QStringLiteral("Подождите...") : text();
}

void OrvekPrimaryButton::resizeEvent(QResizeEvent* event) {
    OrvekButton::resizeEvent(event);
    // iconRect depends on the width, so the spinner follows on resize.
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

}  // namespace orvek
