/*
 * Captures every screen, paints the pictures onto one RGB32 image laid out by each screen's
 * position scaled to device pixels, and saves it as a new PNG. Capture runs on the calling thread;
 * encoding and writing run on a QThread that reports through a shared promise the coroutine
 * awaits. A failure in either stage is thrown as ScreenGrabFailure naming that stage.
 */
#include "platform/qt/qt_screen_grab.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QPromise>
#include <QScreen>
#include <QThread>
#include <memory>
#include <vector>

#include "platform/windows_path.h"

namespace orvek {
namespace {

// Each screen's picture and its place on the desktop, in device pixels.
QImage grabDesktop() {
    struct Part {
        QPoint at;
        QImage picture;
    };
    std::vector<Part> parts;
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QImage picture = screen->grabWindow(0).toImage();
        if (picture.isNull()) {
            // One unreadable screen fails the whole grab rather than leaving a gap.
            return {};
        }
        // Scaled by the screen's own ratio: a screen at x 1920 with ratio 1.5 is placed at 2880.
        const QPoint at = screen->geometry().topLeft() * screen->devicePixelRatio();
        desktop |= QRect(at, picture.size());
        parts.push_back({at, picture});
    }
    if (parts.empty()) {
        return {};
    }
    // A single screen needs no compositing, only the common pixel format.
    if (parts.size() == 1) {
        return parts.front().picture.convertToFormat(QImage::Format_RGB32);
    }
    QImage whole(desktop.size(), QImage::Format_RGB32);
    // Black fills any part of the bounding rectangle that no screen covers.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (const Part& part : parts) {
        painter.drawImage(part.at - desktop.topLeft(), part.picture);
    }
    return whole;
}

// A new file only: a name already taken stays as it is.
bool writeNewPng(const QImage& picture, const QString& nativePath) {
    QFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    if (writer.write(picture) && file.flush()) {
        return true;
    }
    // A failed encode removes the partial file; a name already taken was never opened, so that
    // file stays.
    file.close();
    file.remove();
    return false;
}

}  // namespace

QCoro::Task<void> QtScreenGrab::grabDesktopToPng(QString pngPath) {
    const QImage desktop = grabDesktop();
    if (desktop.isNull()) {
        throw ScreenGrabFailure(ScreenGrabFailure::Stage::capture, "the screens cannot be read");
    }
    // The thread shares nothing but the promise and deletes itself when
    // done: the caller may be gone by then.
    auto promise = std::make_shared<QPromise<bool>>();
    const QFuture<bool> written = promise->future();
    promise->start();
    QThread* writer = QThread::create([desktop, promise, path = toNativePath(pngPath)] {
        promise->addResult(writeNewPng(desktop, path));
        promise->finish();
    });
    QObject::connect(writer, &QThread::finished, writer, &QObject::deleteLater);
    writer->start();
    if (!co_await written) {
        throw ScreenGrabFailure(ScreenGrabFailure::Stage::save, "the picture cannot be written");
    }
}

}  // namespace orvek
