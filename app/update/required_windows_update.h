#pragma once

#include <QString>
#include <QtGlobal>

namespace orvek {

// A verified release that has to be installed before the work screens open.
struct RequiredWindowsUpdate {
    QString version;
    qint64 build = 0;

    friend bool operator==(const RequiredWindowsUpdate&, const RequiredWindowsUpdate&) = default;
};

}  // namespace orvek
