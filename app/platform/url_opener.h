#pragma once

#include <QUrl>

namespace orvek {

// Hands a link (web or "tel:") to the system's default application. Nobody
// waits for the outcome: a link that no application takes has no visible
// effect.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& url) = 0;
};

}  // namespace orvek
