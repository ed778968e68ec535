#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>

namespace orvek::engine {

// Opens web and "tel:" links in the default external application.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when an application took the link.
    virtual QCoro::Task<bool> launchExternal(QUrl url) = 0;
};

}  // namespace orvek::engine
