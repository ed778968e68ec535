#include "assets/asset_pixmap.h"

#include <QPixmapCache>

namespace orvek {

QPixmap assetPixmap(const QString& assetPath) {
    // Pages are rebuilt whenever they are selected; decode each picture once.
    QPixmap pixmap;
    if (!QPixmapCache::find(assetPath, &pixmap)) {
        pixmap.load(QStringLiteral(":/") + assetPath);
        if (!pixmap.isNull()) {
            QPixmapCache::insert(assetPath, pixmap);
        }
    }
    return pixmap;
}

}  // namespace orvek
