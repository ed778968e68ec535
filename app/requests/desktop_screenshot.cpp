/*
 * Takes a PNG of the whole desktop with the client's window out of the way. take() first makes the
 * folder under the user's temporary directory, then asks the host over the window channel to hide
 * the window, picks a free name from the local time and has the screen grab write the picture
 * there. It then asks the host to show the window again. A hide that fails or a ScreenGrabFailure
 * is held until that request has been made, and is then thrown as a ScreenshotFailure carrying the
 * matching customer message.
 */
#include "requests/desktop_screenshot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/environment.h"
#include "platform/screen_grab.h"
#include "platform/window_channel.h"
#include "platform/windows_path.h"

Q_LOGGING_CATEGORY(lcScreenshot, "orvek.requests.screenshot")

namespace orvek {
namespace {

// Shown when hiding or capturing fails; kSaveFailed is shown when the folder is missing or the
// grab fails while saving.
const QString kCaptureFailed = QStringLiteral("Не удалось сделать снимок экрана.");
const QString kSaveFailed = QStringLiteral(
    "Не удалось сохранить снимок экрана: временная папка Windows недоступна для записи.");

// Pictures taken within one second get " (2)", " (3)"... before the
// extension; more than this in a second is not a customer.
constexpr int kMostInOneSecond = 9;

}  // namespace

DesktopScreenshot::DesktopScreenshot(Services services) : services_(services) {
}

// A local time of 15:04:05 on 2026-12-17 gives "Снимок экрана 2026-12-17 15-04-05.png"; the dashes
// in the time keep the name valid on Windows.
QString DesktopScreenshot::fileName(const QDateTime& localTime) {
    return QStringLiteral("Снимок экрана ") +
           localTime.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".png");
}

bool DesktopScreenshot::discard(const QString& path) {
    const QString native = toNativePath(path);
    // Also true when remove fails because the file is already gone, so a second discard of the
    // same path still reports success.
    return QFile::remove(native) || !QFileInfo::exists(native);
}

// Where Windows keeps the user's temporary files: TMP, then TEMP, then the
// local application data's Temp.
QString DesktopScreenshot::folder() const {
    const Environment& environment = services_.environment;
    QString temp = environment.trimmedVariable(QStringLiteral("TMP"));
    if (temp.isEmpty()) {
        temp = environment.trimmedVariable(QStringLiteral("TEMP"));
    }
    if (temp.isEmpty()) {
        const QString local = environment.trimmedVariable(QStringLiteral("LOCALAPPDATA"));
        if (local.isEmpty()) {
            // With none of TMP, TEMP and LOCALAPPDATA set there is nowhere to keep the picture,
            // and take() fails before the window is touched.
            throw ScreenshotFailure(kSaveFailed);
        }
        temp = joinWindowsPath(local, QStringLiteral("Temp"));
    }
    const QString folder = joinWindowsPath(temp, QStringLiteral("ORVEK Service"));
    // mkpath also succeeds when the folder already exists; a false means it could not be made.
    if (!QDir().mkpath(toNativePath(folder))) {
        throw ScreenshotFailure(kSaveFailed);
    }
    return folder;
}

QCoro::Task<QString> DesktopScreenshot::take() {
    // The folder first: a customer whose pictures cannot be kept sees no
    // flicker of the window.
    const QString into = folder();
    WindowChannel& window = services_.window;
    ScreenGrab& grab = services_.grab;
    const engine::MethodReply hidden =
        co_await window.invoke(QStringLiteral("hideMainWindow"), {}, QDeadlineTimer(kHideLimit));
    // Held rather than thrown at once, so that the request to show the window again is still made.
    std::exception_ptr failure;
    QString path;
    if (hidden.kind != engine::MethodReply::Kind::success) {
        qCWarning(lcScreenshot) << "the window did not leave the screen:"
                                << QString::fromStdString(hidden.errorCode);
        failure = std::make_exception_ptr(ScreenshotFailure(kCaptureFailed));
    } else {
        // chopped(4) drops ".png", so the counter can go between the stem and the extension.
        const QString stem = fileName(QDateTime::currentDateTime()).chopped(4);
        path = joinWindowsPath(into, stem + QStringLiteral(".png"));
        // If the plain name is taken, " (2)" through " (9)" are tried in turn; when all of them
        // exist, the " (9)" name is used as it stands.
        for (int n = 2; n <= kMostInOneSecond && QFileInfo::exists(toNativePath(path)); ++n) {
            path = joinWindowsPath(into, stem + QStringLiteral(" (%1).png").arg(n));
        }
        try {
            co_await grab.grabDesktopToPng(path);
        } catch (const ScreenGrabFailure& grabFailure) {
            qCWarning(lcScreenshot) << "capture failed:" << grabFailure.what();
            // Only a failure at the save stage is reported as the folder problem; any other stage
            // counts as a failed capture.
            failure = std::make_exception_ptr(ScreenshotFailure(
                grabFailure.stage() == ScreenGrabFailure::Stage::save ? kSaveFailed
                                                                      : kCaptureFailed));
        }
    }
    // Back whatever happened; a host that cannot bring it back has the tray.
    const engine::MethodReply shown =
        co_await window.invoke(QStringLiteral("showMainWindow"), {}, QDeadlineTimer(kHideLimit));
    // A window that does not come back is only logged; it does not turn a good picture into a
    // failure.
    if (shown.kind != engine::MethodReply::Kind::success) {
        qCWarning(lcScreenshot) << "the window did not come back";
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return path;
}

}  // namespace orvek
