#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPen>
#include <QString>

class QLabel;
class QWidget;

namespace orvek {

// The brand's dark look: colours, type scale and the palette of the app root.
// Controls take their colours from here so one change restyles every screen.
class OrvekTheme {
public:
    static constexpr QColor accent{0xFF, 0x69, 0x00};
    static constexpr QColor accentLight{0xFF, 0x7A, 0x17};
    static constexpr QColor surface{0x11, 0x13, 0x15};
    static constexpr QColor background{0x05, 0x06, 0x07};
    static constexpr QColor text{0xF3, 0xF4, 0xF6};
    static constexpr QColor mutedText{0xA0, 0xA6, 0xAE};
    static constexpr QColor onAccent{0x1A, 0x0C, 0x02};
    static constexpr QColor border{0xFF, 0xFF, 0xFF, 0x1F};
    static constexpr QColor field{0x1A, 0x1D, 0x21};
    static constexpr QColor success{0x3D, 0xD6, 0x7C};
    static constexpr QColor error{0xFF, 0x5F, 0x5F};

    // Roles of the type scale.
    enum class Text { display, title, heading, body, bodyStrong, caption };

    // "Segoe UI", with a Cyrillic-capable fallback where it is not installed.
    static QFont font(Text role);

    // Gives a label the font of role and the colour.
    static void style(QLabel* label, Text role, const QColor& color = text);

    // Applies the palette, font and the rules for plain Qt widgets (scroll
    // bars, tool tips) to root and everything below it.
    static void apply(QWidget* root);

    static QPalette palette();

    // color with its alpha replaced, for tinted backgrounds.
    static QColor tint(QColor color, int alpha);

    // The frame around the control that has the keyboard focus, drawn by
    // every control so the focus is always seen, whatever the background.
    static QPen focusPen();
    // The same frame for buttons styled by a style sheet: a rule to append
    // to the button's own sheet, for the widgets that selector names.
    static QString focusFrameRule(const QString& selector);
};

}  // namespace orvek
