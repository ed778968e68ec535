/*
 * A Qt tray icon with a context menu and balloon notifications, acting on the window actions and
 * channel it is given. The constructor builds the menu from trayMenuItems in order and wires the
 * clicks. add and remove show and hide the icon, and added_ records whether it is up. showBalloon
 * checks the texts, adds the icon on demand, shows the balloon and reports it as shown to the
 * channel.
 */
#include "host_tray.h"

#include "balloon_text.h"
#include "strict_utf8.h"
#include "tray_menu.h"

namespace orvek::host {

namespace {

// Converts the text to UTF-16 and lets cutUtf16 shorten it to at most maxUnits code units.
QString cut(const QString& text, std::size_t maxUnits) {
    const std::u16string units = text.toStdU16String();
    return QString::fromStdU16String(std::u16string(cutUtf16(units, maxUnits)));
}

}  // namespace

HostTray::HostTray(HostWindowActions& window, HostWindowChannel& channel)
    : window_(window), channel_(channel) {
    for (const auto& item : trayMenuItems()) {
        if (item.isSeparator()) {
            menu_.addSeparator();
            continue;
        }
        const int id = item.commandId;
        menu_.addAction(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())), &menu_,
                        [this, id] { runTrayMenuCommand(id, window_, channel_); });
    }
    icon_.setIcon(QIcon(kBrandIconResource));
    icon_.setToolTip("ORVEK Service");
    icon_.setContextMenu(&menu_);
    QObject::connect(
        &icon_, &QSystemTrayIcon::activated, &icon_,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // A single or double click shows the window; the Context reason is left to the context
            // menu set above.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                window_.bringToFront();
            }
        });
    QObject::connect(&icon_, &QSystemTrayIcon::messageClicked, &icon_,
                     [this] { channel_.balloonClicked(); });
}

void HostTray::add() {
    // Repeat calls do nothing. Without a system tray, added_ stays false, so showBalloon refuses.
    if (added_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    icon_.show();
    added_ = true;
}

void HostTray::remove() {
    icon_.hide();
    added_ = false;
}

bool HostTray::showBalloon(const std::string& title, const std::string& body) {
    const auto titleText = decodeStrictUtf8(title);
    const auto bodyText = decodeStrictUtf8(body);
    if (!titleText || !bodyText || titleText->isEmpty() || bodyText->isEmpty()) {
        return false;
    }
    add();
    if (!added_ || !QSystemTrayIcon::supportsMessages()) {
        return false;
    }
    icon_.showMessage(cut(*titleText, kBalloonTitleUnits), cut(*bodyText, kBalloonBodyUnits),
                      QSystemTrayIcon::Information, kBalloonTimeoutMs);
    // Qt reports no separate "displayed" moment: the balloon is up now.
    channel_.balloonShown();
    return true;
}

}  // namespace orvek::host
