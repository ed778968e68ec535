/*
 * Wraps an optional body in a padded vertical layout and paints a rounded card with a shadow under
 * it. The bottom margin is larger by the shadow height, so content never sits on the strip the
 * shadow is drawn in.
 */
#include "controls/orvek_panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr qreal kPanelRadius = 22;
constexpr int kShadow = 6;

}  // namespace

OrvekPanel::OrvekPanel(QWidget* body, int padding, QWidget* parent)
    : QFrame(parent), layout_(new QVBoxLayout(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout_->setContentsMargins(padding, padding, padding, padding + kShadow);
    layout_->setSpacing(16);
    if (body != nullptr) {
        layout_->addWidget(body);
    }
}

void OrvekPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card leaves the bottom kShadow pixels free for the shadow.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kShadow);
    painter.setPen(Qt::NoPen);
    // Stacked translucent copies below the card make a cheap soft shadow.
    for (int step = kShadow; step > 0; --step) {
        // Each layer is one pixel lower and overlaps the ones above, so the shadow is darkest
        // right under the card and fades over 6 px; each layer is also 1 px wider on both sides.
        painter.setBrush(QColor(0, 0, 0, 22));
        painter.drawRoundedRect(card.translated(0, step).adjusted(-1, 0, 1, 0), kPanelRadius,
                                kPanelRadius);
    }
    // Alpha 238 makes the surface nearly opaque.
    painter.setBrush(OrvekTheme::tint(OrvekTheme::surface, 238));
    painter.setPen(QPen(OrvekTheme::border, 1));
    painter.drawRoundedRect(card, kPanelRadius, kPanelRadius);
}

}  // namespace orvek
