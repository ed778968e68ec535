#pragma once

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>

namespace orvek::test {

// Text with markup that a label would render if it took it for rich text:
// an image from a local file, in a colour no control draws, and bold text.
// Customers and servers can send such text; it must be shown as it stands.
class MarkupProbe {
public:
    MarkupProbe() {
        QImage picture(48, 48, QImage::Format_RGB32);
        picture.fill(kColour);
        picture.save(folder_.filePath(QStringLiteral("probe.png")));
    }

    QString text(const QString& after = QStringLiteral("<b>ТОО Ромашка</b>")) const {
        return QStringLiteral("<img src=\"%1\" width=\"48\" height=\"48\">")
                   .arg(folder_.filePath(QStringLiteral("probe.png"))) +
               after;
    }

    // True when the probe's picture appears in what the widget draws.
    static bool imageDrawnOn(QWidget& widget) {
        const QImage drawn = widget.grab().toImage();
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixelColor(x, y) == kColour) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    static constexpr QColor kColour{0xFF, 0x00, 0xFF};
    QTemporaryDir folder_;
};

// What a label reads out to assistive tools: rich text reads without its
// markup, plain text as it stands.
inline QString spokenText(QLabel* label) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The tool tip Qt shows for widget when the pointer rests on it; null when
// none appears.
inline QLabel* shownToolTip(QWidget& widget) {
    QToolTip::hideText();
    QHelpEvent rest(QEvent::ToolTip, QPoint(1, 1), widget.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&widget, &rest);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            return qobject_cast<QLabel*>(window);
        }
    }
    return nullptr;
}

}  // namespace orvek::test
