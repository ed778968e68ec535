/*
 * Paints a side-navigation entry directly instead of using a styled button. It draws a rounded
 * background that depends on selection, hover and press, a focus ring, then a Material icon and an
 * elided label at fixed padding. Selection is state held here and set only through setSelected. A
 * click just emits the button's clicked signal and does not select the entry.
 */
#include "shell/nav_button.h"

#include <QPainter>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr int kNavHeight = 48;
constexpr int kNavIconSize = 22;
// The padding, icon size and gap feed both sizeHint and paintEvent, so the reported size and the
// drawn layout agree.
constexpr int kNavPadding = 14;
constexpr int kNavGap = 12;

}  // namespace

NavButton::NavButton(const QString& iconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
    setText(label);
    setFont(OrvekTheme::font(OrvekTheme::Text::bodyStrong));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void NavButton::setSelected(bool selected) {
    // Repaints only when the state actually changes.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

QSize NavButton::sizeHint() const {
    // For example, a 100 px label gives 2*14 + 22 + 12 + 100 = 162 px of preferred width; the
    // height stays 48.
    return {2 * kNavPadding + kNavIconSize + kNavGap + fontMetrics().horizontalAdvance(text()),
            kNavHeight};
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection takes priority: a selected entry shows no hover or press shade.
    if (selected_) {
        painter.setPen(QPen(OrvekTheme::tint(OrvekTheme::accent, 170), 1));
        painter.setBrush(OrvekTheme::tint(OrvekTheme::accent, 38));
        painter.drawRoundedRect(frame, 14, 14);
    } else if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvekTheme::tint(Qt::white, isDown() ? 22 : 12));
        painter.drawRoundedRect(frame, 14, 14);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(OrvekTheme::focusPen());
        // The focus ring is inset 1 px and drawn over whichever background was painted.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
    const QColor content = selected_ ? OrvekTheme::accentLight : OrvekTheme::mutedText;
    // The icon is centred vertically; at the 48 px height it starts at y = 13.
    const QRect icon(kNavPadding, (height() - kNavIconSize) / 2, kNavIconSize, kNavIconSize);
    MaterialIcons::paint(painter, iconName_, icon, content);
    painter.setPen(content);
    painter.setFont(font());
    // With these constants the label starts at x = 48, 12 px after the icon. Text too wide for the
    // label's rectangle is cut with an ellipsis.
    const QRect label(icon.right() + 1 + kNavGap, 0, width() - icon.right() - kNavGap - kNavPadding,
                      height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

}  // namespace orvek
