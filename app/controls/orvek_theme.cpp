/*
 * Supplies the app's fonts, palette and style sheet through static helpers that keep no state.
 * font maps a text role to a size and weight, style and apply put those onto one label or a whole
 * widget tree, and tint, focusPen and focusFrameRule derive colours and focus frames from the
 * accent, so painted controls and style-sheet controls share one look.
 */
#include "controls/orvek_theme.h"

#include <QLabel>
#include <QWidget>

namespace orvek {
namespace {

// Plain Qt widgets that the controls do not paint themselves.
const char kStyleSheet[] = R"(
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 3px; min-height: 32px; }
QScrollBar::handle:vertical:hover { background: rgba(255, 122, 23, 150); }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 46); border-radius: 3px; min-width: 32px; }
QToolTip { background: #1A1D21; color: #F3F4F6; border: 1px solid #2C3036; padding: 4px 6px; }
)";

}  // namespace

QFont OrvekTheme::font(Text role) {
    QFont font;
    // The families are tried in order; the second is used where the first is not installed.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    // Sizes are in pixels, the same unit as the controls' layout constants.
    switch (role) {
        case Text::display:
            font.setPixelSize(34);
            font.setWeight(QFont::Black);
            break;
        case Text::title:
            font.setPixelSize(22);
            font.setWeight(QFont::Bold);
            break;
        case Text::heading:
            font.setPixelSize(17);
            font.setWeight(QFont::Bold);
            break;
        case Text::body:
            font.setPixelSize(14);
            break;
        case Text::bodyStrong:
            font.setPixelSize(14);
            font.setWeight(QFont::DemiBold);
            break;
        case Text::caption:
            font.setPixelSize(12);
            break;
    }
    return font;
}

void OrvekTheme::style(QLabel* label, Text role, const QColor& color) {
    label->setFont(font(role));
    // Starting from the label's own palette means only its text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QPalette OrvekTheme::palette() {
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::AlternateBase, surface);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, mutedText);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, onAccent);
    palette.setColor(QPalette::Link, accentLight);
    palette.setColor(QPalette::ToolTipBase, field);
    palette.setColor(QPalette::ToolTipText, text);
    // The disabled group uses muted text, so disabled labels, editors and buttons turn grey.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, mutedText);
    palette.setColor(QPalette::Disabled, QPalette::Text, mutedText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, mutedText);
    return palette;
}

void OrvekTheme::apply(QWidget* root) {
    root->setPalette(palette());
    root->setFont(font(Text::body));
    // Auto-fill makes the root paint the Window colour behind controls that draw nothing.
    root->setAutoFillBackground(true);
    // A sheet set on the root applies to every child and replaces any sheet the root already had.
    root->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

QColor OrvekTheme::tint(QColor color, int alpha) {
    // Alpha runs from 0 to 255, and the colour is a by-value parameter, so the constants stay
    // untouched; tint(accent, 90) is the accent at about 35 % opacity.
    color.setAlpha(alpha);
    return color;
}

QPen OrvekTheme::focusPen() {
    return QPen(accent, 2);
}

QString OrvekTheme::focusFrameRule(const QString& selector) {
    // The selector "QPushButton" gives "QPushButton:focus { border: 2px solid #ff6900; }", since
    // name() gives lowercase #rrggbb.
    return QStringLiteral("%1:focus { border: 2px solid %2; }").arg(selector, accent.name());
}

}  // namespace orvek
