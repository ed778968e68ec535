/*
 * Draws a 270-degree arc whose start angle a 16 ms timer advances by 6 degrees, so a full turn
 * takes 60 ticks, about a second. Showing the widget starts the timer and hiding it stops it.
 */
#include "controls/progress_spinner.h"

#include <QPainter>

namespace orvek {

ProgressSpinner::ProgressSpinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFixedSize(diameter, diameter);
    // Clicks pass through to the widget underneath, such as a button hosting the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the diameter, at least 2 px: 36 px gives 4, and 18 px gives 2.
    const qreal stroke = qMax(2.0, width() / 9.0);
    // Inset by the stroke, so the round caps stay inside the widget.
    const QRectF arc = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree and count counter-clockwise, so the negated angle_
    // turns the arc clockwise.
    painter.drawArc(arc, -angle_ * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent*) {
    timer_.start();
}

void ProgressSpinner::hideEvent(QHideEvent*) {
    timer_.stop();
}

}  // namespace orvek
