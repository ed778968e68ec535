/*
 * Hands links to the host's URL launcher as background tasks held by a TaskScope. Nothing is
 * reported back to the caller; a missing launcher or a link no application accepts is only logged.
 */
#include "shell/facility_url_opener.h"

#include <QLoggingCategory>

#include "platform/task_scope.h"
#include "url_launcher.h"

Q_LOGGING_CATEGORY(lcLinks, "orvek.links")

namespace orvek {
namespace {

// The url is taken by value, so the coroutine frame holds its own copy after open has returned.
QCoro::Task<void> launch(engine::UrlLauncher& launcher, QUrl url) {
    // The launcher's answer changes nothing on screen.
    if (!co_await launcher.launchExternal(url)) {
        qCInfo(lcLinks) << "no application took a" << url.scheme() << "link";
    }
}

}  // namespace

FacilityUrlOpener::FacilityUrlOpener(engine::UrlLauncher* launcher, TaskScope& tasks)
    : launcher_(launcher), tasks_(tasks) {
}

void FacilityUrlOpener::open(const QUrl& url) {
    if (launcher_ == nullptr) {
        qCInfo(lcLinks) << "no URL launcher; link dropped";
        return;
    }
    // open returns at once; the launch runs on in tasks_.
    tasks_.start(launch(*launcher_, url));
}

}  // namespace orvek
