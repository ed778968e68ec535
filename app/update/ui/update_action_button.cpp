/*
 * The gate's action button, built on OrvekButton: a filled button with the download icon. In the
 * busy state it hides that icon and shows a white spinner in its place. setState and resizeEvent
 * both re-centre the spinner on the icon box, and sizeHint reserves room for the longest phase
 * label.
 */
#include "update/ui/update_action_button.h"

#include "controls/progress_spinner.h"

namespace orvek {

UpdateActionButton::UpdateActionButton(QWidget* parent)
    : OrvekButton(Fill::filled, QStringLiteral("Обновить"), QStringLiteral("download"), {}, parent),
      spinner_(new ProgressSpinner(18, Qt::white, this)) {
    setObjectName(QStringLiteral("updateActionButton"));
    // Hidden until setState reports a busy phase.
    spinner_->hide();
}

void UpdateActionButton::setState(const QString& label, bool busy, Action action) {
    busy_ = busy;
    setText(label);
    spinner_->setVisible(busy_);
    setAction(std::move(action));
    // Re-centred here as well as on resize, so the spinner is in place as soon as the state is
    // set.
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

QSize UpdateActionButton::sizeHint() const {
    // Padding on both sides, the icon and the gap, as the button draws them.
    constexpr int kChrome = 2 * 20 + 20 + 10;
    constexpr int kSlack = 16;
    QSize hint = OrvekButton::sizeHint();
    // The same five labels that buttonLabel in the progress view chooses from. The widest one
    // fixes the hint, so the button never resizes between phases.
    for (const char16_t* label : {u"Обновить", u"Обновление выполняется…", u"Проверить состояние",
                                  u"Обновление установлено", u"Повторить"}) {
        hint.setWidth(
            qMax(hint.width(),
                 kChrome + kSlack + fontMetrics().horizontalAdvance(QString::fromUtf16(label))));
    }
    return hint;
}

void UpdateActionButton::resizeEvent(QResizeEvent* event) {
    OrvekButton::resizeEvent(event);
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

}  // namespace orvek
