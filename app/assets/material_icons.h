#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace orvek {

// Icons of the Material Icons font, which is embedded in the program. An icon
// is named as in the font's ligatures ("person_outline", "history").
class MaterialIcons {
public:
    static QFont font(int pixelSize);

    // False for a name the font would draw as plain letters.
    static bool has(const QString& name);

    // Draws the icon centred in rect, as large as the smaller side.
    static void paint(QPainter& painter, const QString& name, const QRectF& rect,
                      const QColor& color);

    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& color,
                          qreal devicePixelRatio = 1.0);
};

}  // namespace orvek
