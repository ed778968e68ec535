#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace orvek::engine::testing {

// The lines the test application module wrote so far.
inline QStringList readEvents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace orvek::engine::testing
