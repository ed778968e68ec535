/*
 * Paints an on/off switch as a pill-shaped track with a round knob. It is built on a checkable
 * QAbstractButton, so the checked state, the toggled signal and keyboard activation come from Qt.
 */
#include "branding/ui/toggle_switch.h"

#include <QPainter>

#include "controls/orvek_theme.h"

namespace orvek {

namespace {

constexpr int kWidth = 52;
constexpr int kHeight = 32;
constexpr qreal kKnobInset = 4;

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed at 52 by 32, so layouts never stretch the pill.
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const {
    return {kWidth, kHeight};
}

bool ToggleSwitch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();

    painter.setPen(on ? Qt::NoPen : QPen(OrvekTheme::mutedText, 2));
    painter.setBrush(on ? OrvekTheme::accent : OrvekTheme::field);
    painter.drawRoundedRect(track, radius, radius);

    // The track is 32 - 2 = 30 px tall, so the knob is 30 - 8 = 22 px across. It sits 4 px inside
    // the right end when on and inside the left end when off.
    const qreal knob = track.height() - 2 * kKnobInset;
    const qreal left = on ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? OrvekTheme::onAccent : OrvekTheme::mutedText);
    painter.drawEllipse(QRectF(left, track.top() + kKnobInset, knob, knob));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(OrvekTheme::focusPen());
        // The focus ring follows the full rect, half a pixel in, so it lies outside the track's 1
        // px margin.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 0.5,
                                radius + 0.5);
    }
}

}  // namespace orvek
