/*
 * Opens a link with QDesktopServices and reports whether that succeeded.
 */
#include "qt_url_launcher.h"

#include <QDesktopServices>

namespace orvek::engine {

QCoro::Task<bool> QtUrlLauncher::launchExternal(QUrl url) {
    co_return QDesktopServices::openUrl(url);
}

}  // namespace orvek::engine
