#pragma once

#include "platform/screen_grab.h"

namespace orvek {

// The screens through Qt's screen grab, one picture of each placed where the
// screen stands on the desktop (in device pixels). The PNG is encoded and
// written on a thread of its own: a desktop's worth takes a good part of a
// second.
class QtScreenGrab final : public ScreenGrab {
public:
    QCoro::Task<void> grabDesktopToPng(QString pngPath) override;
};

}  // namespace orvek
