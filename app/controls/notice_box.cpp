/*
 * Builds a card with an icon in front of a title and a wrapped message, and paints its own tinted
 * rounded background behind them. The constructor lays out the labels once, and paintEvent only
 * draws the frame, so the widget keeps no state after construction.
 */
#include "controls/notice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"

namespace orvek {

NoticeBox::NoticeBox(const QString& iconName, const QString& title, const QString& message,
                     QWidget* parent)
    : QFrame(parent) {
    auto* icon = new QLabel;
    // The icon is rendered 34 px in the accent colour and scaled by the device pixel ratio, so it
    // stays sharp on high-density screens.
    icon->setPixmap(MaterialIcons::pixmap(iconName, 34, OrvekTheme::accent, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    // Plain text, like the message, so a title that looks like markup is shown literally.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    OrvekTheme::style(heading, OrvekTheme::Text::heading);
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("noticeMessage"));
    // Markup in a message is shown as it stands, never rendered.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    OrvekTheme::style(text, OrvekTheme::Text::body, OrvekTheme::mutedText);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(heading);
    texts->addWidget(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);
    // Top alignment keeps the icon beside the title when a long message wraps, instead of centring
    // it on the whole block.
    row->addWidget(icon, 0, Qt::AlignTop);
    // Stretch 1 gives the text column all spare width, so wrapping uses the full card.
    row->addLayout(texts, 1);
}

void NoticeBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvekTheme::tint(OrvekTheme::accent, 90), 1));
    painter.setBrush(OrvekTheme::tint(OrvekTheme::accent, 26));
    // The half-pixel inset puts the 1 px pen on whole pixels inside the widget instead of
    // half-clipping it at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

}  // namespace orvek
