/*
 * Draws a pill-shaped label for short texts from Windows. The text uses the caption style in the
 * given colour. paintEvent fills a rounded box with tints of that colour, and then QLabel paints
 * the text on top.
 */
#include "computer_info/ui/computer_info_badge.h"

#include <QPainter>

#include "controls/orvek_theme.h"

namespace orvek {

ComputerInfoBadge::ComputerInfoBadge(const QString& text, const QColor& colour, QWidget* parent)
    : QLabel(text, parent), colour_(colour) {
    setObjectName(QStringLiteral("computerInfoBadge"));
    // Texts from Windows are shown as they stand.
    setTextFormat(Qt::PlainText);
    OrvekTheme::style(this, OrvekTheme::Text::caption, colour);
    // Gives the text room inside the pill: 9 px at each side and 3 px above and below.
    setContentsMargins(9, 3, 9, 3);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ComputerInfoBadge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvekTheme::tint(colour_, 90), 1));
        painter.setBrush(OrvekTheme::tint(colour_, 34));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    QLabel::paintEvent(event);
}

}  // namespace orvek
