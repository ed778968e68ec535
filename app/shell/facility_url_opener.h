#pragma once

#include "platform/url_opener.h"

namespace orvek::engine {
class UrlLauncher;
}

namespace orvek {

class TaskScope;

// Opens links through the host's URL launcher facility. Without the facility
// (the host did not register one) links are dropped.
class FacilityUrlOpener final : public UrlOpener {
public:
    // Both must outlive this object.
    FacilityUrlOpener(engine::UrlLauncher* launcher, TaskScope& tasks);

    void open(const QUrl& url) override;

private:
    engine::UrlLauncher* launcher_;
    TaskScope& tasks_;
};

}  // namespace orvek
