/*
 * The gate's action button: a filled OrvekButton with the download icon. In the busy state a white
 * 18-pixel spinner replaces the icon; setState and resizeEvent both keep it centred on the icon's
 * place.
 */
#include "update_action_button.h"

#include "progress_spinner.h"

namespace orvek {

UpdateActionButton::UpdateActionButton(QWidget* parent)
    : OrvekButton(Fill::filled, QStringLiteral("Обновить"), QStringLiteral("download"), {}, parent),
      spinner_(new ProgressSpinner(18, Qt::white, this)) {
    setObjectName(QStringLiteral("updateActionButton"));
    // Shown only once setState reports a busy phase.
    spinner_->hide();
}

void UpdateActionButton::setState(const QString& label, bool busy, Action action) {
    busy_ = busy;
    setText(label);
    spinner_->setVisible(busy_);
    setAction(std::move(action));
    // Centred again on each state change as well as on resize, so the spinner is in place as soon
    // as it appears.
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

void UpdateActionButton::resizeEvent(QResizeEvent* event) {
    OrvekButton::resizeEvent(event);
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

}  // namespace orvek
