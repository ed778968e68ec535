#pragma once

#include <qcoro/qcorotask.h>
#include <QUrl>
#include <vector>

#include "platform/url_opener.h"
#include "url_launcher.h"

namespace orvek::test {

// Links a page handed on, in order; no application is started.
class RecordingUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override { opened.push_back(url); }

    std::vector<QUrl> opened;
};

// The host's URL launcher facility, recording instead of launching; answers
// with `taken`.
class RecordingUrlLauncher final : public engine::UrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QUrl url) override {
        launched.push_back(url);
        co_return taken;
    }

    std::vector<QUrl> launched;
    bool taken = true;
};

}  // namespace orvek::test
