/*
 * A fixed-height header strip that paints an image behind a slogan label. The image is loaded once
 * in the constructor. paintEvent fills a rounded shape with the surface colour, draws the image
 * scaled to cover, clipped to that shape and dimmed, then strokes the border on top. If the asset
 * gives a null pixmap, only the plain card shows.
 */
#include "controls/page_banner.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "assets/asset_pixmap.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr int kBannerHeight = 188;
constexpr qreal kBannerRadius = 24;
constexpr qreal kImageOpacity = 0.42;

}  // namespace

PageBanner::PageBanner(const QString& imageAsset, QWidget* parent)
    : QWidget(parent), image_(assetPixmap(imageAsset)) {
    setFixedHeight(kBannerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* slogan =
        new QLabel(QStringLiteral("Ремонт, заправка, сети\nПремиальный сервис для дома и бизнеса"));
    slogan->setObjectName(QStringLiteral("bannerText"));
    OrvekTheme::style(slogan, OrvekTheme::Text::title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 22, 26, 22);
    // The stretch pushes the slogan to the bottom of the strip.
    layout->addStretch();
    layout->addWidget(slogan, 0, Qt::AlignLeft | Qt::AlignBottom);
}

void PageBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kBannerRadius, kBannerRadius);
    painter.fillPath(shape, OrvekTheme::surface);
    if (!image_.isNull()) {
        // Cover: fill the whole strip, cut what overflows evenly on both sides.
        const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        // save and restore keep the clip and opacity from reaching the border drawn next.
        painter.save();
        painter.setClipPath(shape);
        painter.setOpacity(kImageOpacity);
        painter.drawPixmap(target, image_, QRectF(image_.rect()));
        painter.restore();
    }
    // The border is drawn last, so the image never covers it.
    painter.setPen(QPen(OrvekTheme::border, 1));
    painter.drawPath(shape);
}

}  // namespace orvek
