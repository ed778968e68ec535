/*
 * Draws how full a volume is. The constructor clamps the fraction once, and paintEvent draws a
 * rounded track with a fill over it in fillColour's colour.
 */
#include "computer_info/ui/usage_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "controls/orvek_theme.h"

namespace orvek {

UsageBar::UsageBar(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0) {
    setObjectName(QStringLiteral("usageBar"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor UsageBar::fillColour() const {
    // Strictly above, so exactly 0.9 keeps the accent.
    return fraction_ > kAlarmFraction ? OrvekTheme::error : OrvekTheme::accent;
}

void UsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    painter.setBrush(OrvekTheme::tint(OrvekTheme::text, 26));
    painter.drawRoundedRect(track, radius, radius);
    if (fraction_ > 0) {
        QRectF fill = track;
        // At least as wide as high: 1% of a 120 x 8 bar gives 1.2 px, so an 8 px round dot is
        // drawn instead.
        fill.setWidth(std::max(track.height(), track.width() * fraction_));
        painter.setBrush(fillColour());
        painter.drawRoundedRect(fill, radius, radius);
    }
}

}  // namespace orvek
