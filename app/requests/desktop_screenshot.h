#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <chrono>

#include "platform/customer_failure.h"

Q_DECLARE_LOGGING_CATEGORY(lcScreenshot)

namespace orvek {

class Environment;
class ScreenGrab;
class WindowChannel;

// A screenshot that could not be taken or kept; the message says which.
class ScreenshotFailure : public CustomerFailure {
public:
    using CustomerFailure::CustomerFailure;
};

// A picture of the whole desktop for a request, without the client's own
// window: the host hides the window and answers once it has left the
// screen, the desktop is captured, and the window comes back whatever
// happened. The picture is a PNG in the user's temporary folder, under
// "ORVEK Service"; whoever attaches it removes it with discard().
class DesktopScreenshot {
public:
    struct Services {
        WindowChannel& window;
        ScreenGrab& grab;
        const Environment& environment;
    };

    // The host hides at once and has a limit of its own for the window to
    // leave the screen; this bounds its answer.
    static constexpr std::chrono::milliseconds kHideLimit{3000};

    explicit DesktopScreenshot(Services services);

    // The picture's path, Windows form. Throws ScreenshotFailure.
    QCoro::Task<QString> take();

    // "Снимок экрана 2026-12-17 15-04-05.png" for that local time.
    static QString fileName(const QDateTime& localTime);
    // Removes a picture that take() made; true when it is gone.
    static bool discard(const QString& path);

private:
    // The folder for the pictures, made when missing. Throws ScreenshotFailure.
    QString folder() const;

    Services services_;
};

}  // namespace orvek
