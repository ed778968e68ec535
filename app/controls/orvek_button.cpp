/*
 * Implements the painting, sizing and click rule shared by the accent buttons. The constructor
 * stores the fill, icon and action and routes clicked() to runAction. refreshState derives the
 * enabled state from the action and the virtual hooks shownLabel, drawsIcon and acceptsClicks, so
 * a subclass calls it whenever a hook's answer changes. The size hints and paintEvent measure with
 * the same constants, and painting elides the label to the current width and centres icon and
 * label as one block.
 */
#include "controls/orvek_button.h"

#include <QPainter>
#include <QPainterPath>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr int kButtonHeight = 52;
constexpr int kPadding = 20;
constexpr int kButtonIconSize = 20;
constexpr int kGap = 10;
constexpr qreal kButtonRadius = 14;
// Space between the focus frame and the shrunk button body; it is also taken off the corner radius
// so the inner and outer corners stay concentric.
constexpr qreal kFocusGap = 3;

}  // namespace

OrvekButton::OrvekButton(Fill fill, const QString& label, const QString& iconName, Action action,
                         QWidget* parent)
    : QAbstractButton(parent), fill_(fill), iconName_(iconName), action_(std::move(action)) {
    setText(label);
    setFont(OrvekTheme::font(OrvekTheme::Text::bodyStrong));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The fixed vertical policy keeps every button at kButtonHeight, whatever height the layout
    // offers.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hover events make Qt repaint on enter and leave, so the hover colour in paintEvent follows
    // the mouse.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, &OrvekButton::runAction);
    refreshState();
}

void OrvekButton::setAction(Action action) {
    action_ = std::move(action);
    refreshState();
}

void OrvekButton::refreshState() {
    // The button is disabled both without an action and while a subclass refuses clicks, so a busy
    // button that has an action is still disabled.
    setEnabled(action_ && acceptsClicks());
    updateGeometry();
    update();
}

void OrvekButton::runAction() {
    // The same rule as in refreshState, checked at the moment of the click.
    if (action_ && acceptsClicks()) {
        action_();
    }
}

int OrvekButton::contentWidth(const QString& label) const {
    // This is the width of icon, gap and label, without padding: a label 80 px wide gives 20 + 10
    // + 80 = 110.
    return kButtonIconSize + kGap + fontMetrics().horizontalAdvance(label);
}

QSize OrvekButton::sizeHint() const {
    // With the 110 px content above, the hint is 40 + 110 = 150 by 52.
    return {2 * kPadding + contentWidth(shownLabel()), kButtonHeight};
}

QSize OrvekButton::minimumSizeHint() const {
    // The minimum leaves room for the icon and an ellipsis only, so a layout can shrink the button
    // until the label is cut to "…".
    return {2 * kPadding + contentWidth(QStringLiteral("…")), kButtonHeight};
}

QString OrvekButton::visibleLabel() const {
    // A 200 px button leaves 200 - 40 - 20 - 10 = 130 px for text. The clamp to 0 makes a very
    // narrow button elide to nothing rather than pass a negative width.
    const int room = width() - 2 * kPadding - kButtonIconSize - kGap;
    return fontMetrics().elidedText(shownLabel(), Qt::ElideRight, qMax(0, room));
}

QRect OrvekButton::iconRect() const {
    // The block is capped at the width inside the padding, so a cut label cannot push the icon
    // past the left padding. At 200 px wide with 110 px of content, left = 45.
    const int content = qMin(contentWidth(visibleLabel()), width() - 2 * kPadding);
    const int left = (width() - content) / 2;
    return {left, (height() - kButtonIconSize) / 2, kButtonIconSize, kButtonIconSize};
}

void OrvekButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool hovered = enabled && underMouse();
    // The one-pixel inset keeps the 1.4 px outline from being clipped at the widget edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    // With the focus the button draws itself smaller inside an accent frame,
    // which then shows around a filled button as around an outlined one.
    const bool focused = hasFocus() && enabled;
    const qreal inset = focused ? kFocusGap : 0;
    QPainterPath shape;
    shape.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), kButtonRadius - inset,
                         kButtonRadius - inset);

    QColor content;
    if (fill_ == Fill::filled) {
        QColor background = OrvekTheme::accent;
        if (!enabled) {
            background = OrvekTheme::tint(OrvekTheme::accent, 90);
        } else if (isDown()) {
            // A pressed button is the accent darkened by 15 %.
            background = OrvekTheme::accent.darker(115);
        } else if (hovered) {
            background = OrvekTheme::accentLight;
        }
        painter.fillPath(shape, background);
        content = enabled ? QColor(Qt::white) : OrvekTheme::tint(Qt::white, 170);
    } else {
        // At rest an outlined button has no fill; hovering lays a light accent tint and pressing a
        // stronger one.
        if (hovered || isDown()) {
            painter.fillPath(shape, OrvekTheme::tint(OrvekTheme::accent, isDown() ? 56 : 28));
        }
        const QColor line = enabled ? OrvekTheme::accent : OrvekTheme::border;
        painter.setPen(QPen(line, 1.4));
        painter.drawPath(shape);
        content = enabled ? OrvekTheme::accentLight : OrvekTheme::mutedText;
    }
    if (focused) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(OrvekTheme::focusPen());
        // The focus frame uses the full frame, which lies outside the shape inset by kFocusGap.
        painter.drawRoundedRect(frame, kButtonRadius, kButtonRadius);
    }

    // The icon place is computed even when no icon is drawn, so the label keeps its position and a
    // busy spinner sits exactly where the icon was.
    const QRect icon = iconRect();
    if (drawsIcon()) {
        MaterialIcons::paint(painter, iconName_, icon, content);
    }
    painter.setPen(content);
    painter.setFont(font());
    // The label box starts kGap right of the icon and ends at the right padding; the text, already
    // elided, is drawn left-aligned in it.
    const QRect label(icon.right() + 1 + kGap, 0, width() - icon.right() - kGap - kPadding,
                      height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, visibleLabel());
}

}  // namespace orvek
