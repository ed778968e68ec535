#pragma once

#include "url_launcher.h"

namespace orvek::engine {

// Hands links to the desktop's default applications.
class QtUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launchExternal(QUrl url) override;
};

}  // namespace orvek::engine
