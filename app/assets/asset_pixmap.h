#pragma once

#include <QPixmap>
#include <QString>

namespace orvek {

// The picture of an asset path as the screens name it
// ("assets/services/repair.jpg"); a null pixmap for an unknown path.
QPixmap assetPixmap(const QString& assetPath);

}  // namespace orvek
