/*
 * Shows a short plain-text message over the bottom of a host widget. showOn first drops any bar
 * that sits directly on the host, then builds, raises and announces the new one. The bar filters
 * its host's events so that each resize places it again, centred above the bottom edge. It closes
 * itself after kShownFor, or on Escape, by hiding and scheduling its own deletion.
 */
#include "controls/snack_bar.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "controls/announce.h"
#include "controls/orvek_theme.h"

namespace orvek {

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;

}  // namespace

SnackBar* SnackBar::showOn(QWidget* host, const QString& text) {
    // Only direct children are matched, so a bar on a nested widget stays. deleteLater lets a bar
    // that is still inside one of its own handlers finish first.
    for (SnackBar* shown : host->findChildren<SnackBar*>(Qt::FindDirectChildrenOnly)) {
        shown->hide();
        shown->deleteLater();
    }
    auto* bar = new SnackBar(host, text);
    bar->show();
    bar->raise();
    announce(bar, text);
    return bar;
}

SnackBar::SnackBar(QWidget* host, const QString& text) : QLabel(host) {
    setObjectName(QStringLiteral("snackBar"));
    // Server and customer texts may pass through here.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    OrvekTheme::style(this, OrvekTheme::Text::body);
    setContentsMargins(18, 14, 18, 14);
    host->installEventFilter(this);
    place();
    const auto close = [this] {
        hide();
        deleteLater();
    };
    // The timer's context is this bar, so the lambda is dropped if the bar is deleted first, for
    // example by the next showOn or an Escape.
    QTimer::singleShot(kShownFor, this, close);
    // Escape closes it at once; with another bar shown too, each Escape
    // closes one of them.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, close);
    connect(escape, &QShortcut::activatedAmbiguously, this, close);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QLabel::eventFilter(watched, event);
}

void SnackBar::place() {
    const QWidget* host = parentWidget();
    // Worked example: a 400-wide host gives min(640, 368) = 368, placed at x = 16; a 1000-wide
    // host gives 640, placed at x = 180.
    const int width = std::min(kMaxWidth, host->width() - 2 * kMargin);
    // Word wrap is on, so the height grows with the number of wrapped lines at this width.
    const int height = heightForWidth(width);
    setGeometry((host->width() - width) / 2, host->height() - height - kMargin, width, height);
}

void SnackBar::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvekTheme::border, 1));
        painter.setBrush(OrvekTheme::field);
        // The half-pixel inset keeps the 1-pixel pen inside the widget's rect.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    // The text is drawn after the background so it lies on top; the inner scope has already closed
    // this painter.
    QLabel::paintEvent(event);
}

}  // namespace orvek
