/*
 * Shows the outcome of a screen's last action as a rounded frame around a selectable plain-text
 * label. Border, fill and label colour all come from tone(), which follows the success flag.
 * setStatus is the one path that stores the flag, restyles the label, announces the text and
 * repaints; the constructor and present both go through it.
 */
#include "controls/status_box.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "controls/announce.h"
#include "controls/orvek_theme.h"

namespace orvek {

StatusBox::StatusBox(const QString& message, bool success, QWidget* parent)
    : QFrame(parent), message_(new QLabel), success_(success) {
    message_->setObjectName(QStringLiteral("statusMessage"));
    // Server texts land here: markup in them is shown, never rendered.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(message_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Because setStatus announces, building a box announces its first message too.
    setStatus(message, success);
}

void StatusBox::setStatus(const QString& message, bool success) {
    success_ = success;
    message_->setText(message);
    OrvekTheme::style(message_, OrvekTheme::Text::bodyStrong, tone());
    announce(this, message);
    // The fill depends on success_, so a repaint is needed even when the text is unchanged.
    update();
}

void StatusBox::present(const QString& message, bool success) {
    // The box is shown first, so the announcement comes after it is visible.
    show();
    setStatus(message, success);
}

QString StatusBox::message() const {
    return message_->text();
}

QColor StatusBox::tone() const {
    return success_ ? OrvekTheme::success : OrvekTheme::error;
}

void StatusBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both colours are tints of the same tone: 110 for the border, 30 for the fill.
    painter.setPen(QPen(OrvekTheme::tint(tone(), 110), 1));
    painter.setBrush(OrvekTheme::tint(tone(), 30));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace orvek
