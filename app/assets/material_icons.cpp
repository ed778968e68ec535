/*
 * Registers the embedded icon font on first use and draws its icons by ligature name. font()
 * builds unhinted fonts of that family, has() checks that a name shapes to a single glyph, and
 * paint() draws the name as centred text. pixmap() renders through paint() into a transparent
 * pixmap and shares it through QPixmapCache, keyed by name, size, colour and device pixel ratio.
 */
#include "assets/material_icons.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

Q_LOGGING_CATEGORY(lcIcons, "orvek.icons")

namespace orvek {
namespace {

QString iconFamily() {
    // The lambda runs once; if the font fails, the warning appears once and the empty family stays
    // for the life of the process, so has() then always answers false.
    static const QString family = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QString name = QFontDatabase::applicationFontFamilies(id).value(0);
        if (name.isEmpty()) {
            qCWarning(lcIcons) << "icon font not available";
        }
        return name;
    }();
    return family;
}

}  // namespace

QFont MaterialIcons::font(int pixelSize) {
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    // Hinting would snap the glyph outlines and blur small icons unevenly.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool MaterialIcons::has(const QString& name) {
    if (name.isEmpty() || iconFamily().isEmpty()) {
        return false;
    }
    // The font turns a known name into one glyph through its ligatures.
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs += run.glyphIndexes().size();
    }
    return glyphs == 1;
}

void MaterialIcons::paint(QPainter& painter, const QString& name, const QRectF& rect,
                          const QColor& color) {
    // A 24 by 32 rect gives a 24 px icon.
    const int size = qRound(qMin(rect.width(), rect.height()));
    painter.save();
    painter.setFont(font(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap MaterialIcons::pixmap(const QString& name, int pixelSize, const QColor& color,
                              qreal devicePixelRatio) {
    // Shared: a list may show the same icon hundreds of times.
    const QString key = QStringLiteral("orvek-icon:%1:%2:%3:%4")
                            .arg(name)
                            .arg(pixelSize)
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // Physical pixels scale with the ratio (24 at 1.5 gives 36 by 36), while the set ratio keeps
    // painting in 24 logical units.
    pixmap = QPixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, name, QRectF(0, 0, pixelSize, pixelSize), color);
    // Painting ends before the pixmap is cached and returned.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace orvek
