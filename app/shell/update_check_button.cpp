/*
 * Draws the side navigation's update-check button by hand: a rounded frame, an icon and a label,
 * with a spinner child laid over the icon's place. setRunning switches between the idle and the
 * running look, and resizeEvent keeps the spinner centred on the icon. A running check always
 * leaves the button disabled, and a disabled button draws no icon, so only the spinner shows
 * there.
 */
#include "shell/update_check_button.h"

#include <QPainter>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"
#include "controls/progress_spinner.h"

namespace orvek {
namespace {

// Button metrics in pixels; sizeHint, iconRect and paintEvent all derive their geometry from these
// four values.
constexpr int kCheckHeight = 44;
constexpr int kCheckIconSize = 20;
constexpr int kCheckPadding = 14;
constexpr int kCheckGap = 10;

}  // namespace

UpdateCheckButton::UpdateCheckButton(QWidget* parent)
    : QAbstractButton(parent), spinner_(new ProgressSpinner(16, OrvekTheme::mutedText, this)) {
    setObjectName(QStringLiteral("updateCheckButton"));
    setFont(OrvekTheme::font(OrvekTheme::Text::bodyStrong));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Starting from the idle state sets the text before the first sizeHint and hides the spinner.
    setRunning(false);
}

// Called by the owner around a check: while running the button cannot be pressed again.
void UpdateCheckButton::setRunning(bool running) {
    setText(running ? QStringLiteral("Проверяем...") : QStringLiteral("Проверить обновление"));
    setEnabled(!running);
    spinner_->setVisible(running);
    update();
}

// Width is 2 × 14 + 20 + 10 = 58 plus the label's advance, so the hint changes when the text
// switches between its two labels.
QSize UpdateCheckButton::sizeHint() const {
    return {
        2 * kCheckPadding + kCheckIconSize + kCheckGap + fontMetrics().horizontalAdvance(text()),
        kCheckHeight};
}

// The icon box sits at x = 14 and is vertically centred: at height 44 it is at y = (44 − 20) / 2 =
// 12.
QRect UpdateCheckButton::iconRect() const {
    return {kCheckPadding, (height() - kCheckIconSize) / 2, kCheckIconSize, kCheckIconSize};
}

void UpdateCheckButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The spinner is a child widget and is not painted by paintEvent, so it is moved here to stay
    // centred on the icon box.
    spinner_->move(iconRect().center() - spinner_->rect().center());
}

void UpdateCheckButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel insets keep the 1-pixel border on whole pixels under antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(OrvekTheme::border, 1));
    // The hover and focus tint appears only while enabled, so a running check shows no highlight.
    painter.setBrush(isEnabled() && (underMouse() || hasFocus())
                         ? OrvekTheme::tint(OrvekTheme::accent, 28)
                         : QColor(Qt::transparent));
    painter.drawRoundedRect(frame, 12, 12);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(OrvekTheme::focusPen());
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    const QColor content = isEnabled() ? OrvekTheme::accentLight : OrvekTheme::mutedText;
    if (isEnabled()) {
        MaterialIcons::paint(painter, QStringLiteral("system_update_alt"), iconRect(), content);
    }
    painter.setPen(content);
    painter.setFont(font());
    // The label starts after the icon and the gap: right() is 33, so x = 34 + 10 = 44, and it
    // fills the rest of the width.
    const QRect label(iconRect().right() + 1 + kCheckGap, 0,
                      width() - iconRect().right() - kCheckGap, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace orvek
