/*
 * Places one message bar at the bottom centre of its host, as wide as the host allows up to 720
 * pixels, with the text cut to a few lines. The constructor builds the text label, an optional
 * open button and the close button, wires Escape, and installs the bar as an event filter on the
 * host. Each host resize then runs place(), which recomputes the text width, cuts the text again
 * and sets the geometry. Close, open, Escape and the time-out all go through dismiss(), which
 * hides the bar, emits closed once and schedules deletion.
 */
#include "push/ui/push_message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "assets/material_icons.h"
#include "controls/announce.h"
#include "controls/orvek_theme.h"

namespace orvek {

namespace {

// Gap kept between the bar and the host's sides and bottom.
constexpr int kMargin = 16;
constexpr int kMaxWidth = 720;
constexpr int kSpacing = 8;
const QMargins kBarPadding(18, 12, 8, 12);
// Four lines never hold more; laying out megabytes of a server's text would
// stall the window.
constexpr qsizetype kMaxLaidOutChars = 4000;

// text in lines of at most width, the last of maxLines taking the rest of the
// text and ending in an ellipsis when it does not fit.
QString cutToLines(QString text, const QFont& font, qreal width, int maxLines) {
    text.truncate(kMaxLaidOutChars);
    // Newlines become line separators, so QTextLayout breaks there within a single layout; they
    // are stripped from each piece again and the pieces are joined with '\n'.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            lines.append(metrics.elidedText(rest.trimmed(), Qt::ElideRight, width));
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        // A forced break inside a line's range would show up twice once the join adds '\n', so it
        // is dropped here.
        piece.remove(QChar::LineSeparator);
        lines.append(piece);
    }
    layout.endLayout();
    return lines.join(u'\n');
}

QToolButton* closeButton() {
    const QString tip = QStringLiteral("Закрыть");
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("pushMessageClose"));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(
        QIcon(MaterialIcons::pixmap(QStringLiteral("close"), 20, OrvekTheme::mutedText, 2.0)));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(36, 36);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 20); }") +
        OrvekTheme::focusFrameRule(QStringLiteral("QToolButton")));
    return button;
}

QPushButton* openButton() {
    const QString label = QStringLiteral("Открыть");
    auto* button = new QPushButton(label);
    button->setObjectName(QStringLiteral("pushMessageOpen"));
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(OrvekTheme::font(OrvekTheme::Text::bodyStrong));
    button->setFixedHeight(36);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; border-radius: 8px;"
                       " background: transparent; padding: 0 12px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(OrvekTheme::accentLight.name(),
                 OrvekTheme::tint(OrvekTheme::accent, 40).name(QColor::HexArgb)) +
        OrvekTheme::focusFrameRule(QStringLiteral("QPushButton")));
    return button;
}

}  // namespace

PushMessageBar::PushMessageBar(QWidget* host, const AppPushMessage& message,
                               std::chrono::milliseconds shownFor)
    : QFrame(host),
      // A message of the client's own has a title only.
      fullText_(message.body.isEmpty() ? message.title : message.title + u'\n' + message.body),
      link_(pushMessageLink(message.url)),
      text_(new QLabel),
      close_(closeButton()) {
    setObjectName(QStringLiteral("pushMessageBar"));
    text_->setObjectName(QStringLiteral("pushMessageText"));
    // Server text: never taken for markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(false);
    // The ignored horizontal policy lets the layout give the label only the width that is left;
    // place() cuts the text to that width itself, so the label's own hint never widens the bar.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    OrvekTheme::style(text_, OrvekTheme::Text::body);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kBarPadding);
    row->setSpacing(kSpacing);
    row->addWidget(text_, 1);
    if (link_) {
        open_ = openButton();
        row->addWidget(open_, 0, Qt::AlignVCenter);
        // The link is emitted before dismissing, so the queue opens it before closed moves on to
        // the next bar.
        connect(open_, &QPushButton::clicked, this, [this] {
            emit openRequested(*link_);
            dismiss();
        });
    }
    row->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QToolButton::clicked, this, &PushMessageBar::dismiss);
    // Escape closes the bar wherever the focus is in the window; with a
    // snack bar shown too, each Escape closes one of them.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &PushMessageBar::dismiss);
    // Qt sends activatedAmbiguously instead of activated when several shortcuts share Escape;
    // handling both keeps Escape working in that case.
    connect(escape, &QShortcut::activatedAmbiguously, this, &PushMessageBar::dismiss);

    // The bar is a child of the host but not in its layout, so only this filter makes it follow
    // the host's resizes.
    host->installEventFilter(this);
    place();
    // Only bars without a link time out; with this as the context object, the timer call is
    // dropped if the bar is deleted first.
    if (!link_) {
        QTimer::singleShot(shownFor, this, &PushMessageBar::dismiss);
    }
    show();
    raise();
    // The announcement gets the full text, not the cut one on screen.
    announce(text_, fullText_);
}

QString PushMessageBar::shownText() const {
    return text_->text();
}

void PushMessageBar::dismiss() {
    // Close, Escape, open and the timer can all fire; closed must be emitted once, or the queue
    // would show two bars at once.
    if (closing_) {
        return;
    }
    closing_ = true;
    hide();
    emit closed();
    deleteLater();
}

bool PushMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void PushMessageBar::place() {
    const QWidget* host = parentWidget();
    // A 500-pixel host gives min(720, 468) = 468; a host narrower than 32 pixels gives 0.
    const int width = std::max(0, std::min(kMaxWidth, host->width() - 2 * kMargin));
    // For a width of 468: 468 - 18 - 8 - 36 (close) - 8 = 398. With a link, the open button's hint
    // and one more spacing come off as well.
    int textWidth = width - kBarPadding.left() - kBarPadding.right() - close_->width() - kSpacing;
    if (open_ != nullptr) {
        textWidth -= open_->sizeHint().width() + kSpacing;
    }
    // At least 40 pixels, so the text is never laid out at a zero or negative width.
    text_->setText(cutToLines(fullText_, text_->font(), std::max(textWidth, 40), kMaxLines));
    // Invalidating first makes sizeHint reflect the new number of lines before the height is read.
    layout()->invalidate();
    const int height = std::max(layout()->sizeHint().height(), 60);
    // The bar is centred horizontally and sits kMargin above the host's bottom edge, at least 60
    // pixels tall.
    setGeometry((host->width() - width) / 2, host->height() - height - kMargin, width, height);
}

void PushMessageBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OrvekTheme::tint(OrvekTheme::accent, 120), 1));
    painter.setBrush(OrvekTheme::field);
    // The half-pixel inset keeps the 1-pixel antialiased border fully inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QFrame::paintEvent(event);
}

}  // namespace orvek
