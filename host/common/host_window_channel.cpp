/*
 * Serves the window channel. The constructor installs one handler that answers hideMainWindow
 * later, through the window actions, and routes every other method to handleCall, which answers at
 * once. An update notification request is checked field by field before any balloon is shown, and
 * the reply reports whether the system took it. Calls the other way (tray commands and balloon
 * shown or clicked events) go to the application through invokeMethod with no reply awaited.
 */
#include "host_window_channel.h"

namespace orvek::host {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;

namespace {

// Allowed UTF-8 byte lengths of the balloon request's texts.
constexpr std::size_t kMaxIdBytes = 128;
constexpr std::size_t kMaxTitleBytes = 512;
constexpr std::size_t kMaxBodyBytes = 4096;

// The entry's text when the key is there with a string value of 1 to
// maxBytes bytes; null otherwise.
const std::string* textEntry(const EncodableMap& map, const char* key, std::size_t maxBytes) {
    // A key that is present with a non-string value, an empty string or a string over maxBytes
    // gives null, just as an absent key does.
    const auto it = map.find(EncodableValue(key));
    if (it == map.end()) {
        return nullptr;
    }
    const auto* text = it->second.as<std::string>();
    if (!text || text->empty() || text->size() > maxBytes) {
        return nullptr;
    }
    return text;
}

}  // namespace

HostWindowChannel::HostWindowChannel(engine::BinaryMessenger& messenger, HostWindowActions& actions)
    : actions_(actions), channel_(messenger, kWindowChannelName) {
    channel_.setMethodCallHandler(
        [this](const engine::MethodCall& call, const engine::MethodResultCallback& result) {
            // This is the only method answered later: result is copied into the callback and
            // called when hideFromScreen reports, with still_shown if the host gave up waiting.
            if (call.method == "hideMainWindow") {
                // Answered once the window is off the screen: what the
                // application captures next must not show it.
                actions_.hideFromScreen([result](bool gone) {
                    result(gone ? MethodReply::success()
                                : MethodReply::error("still_shown",
                                                     "The window did not leave the screen."));
                });
                return;
            }
            result(handleCall(call));
        });
}

MethodReply HostWindowChannel::handleCall(const engine::MethodCall& call) {
    if (call.method == "showMainWindow") {
        actions_.bringToFront();
        return MethodReply::success();
    }
    if (call.method == "showUpdateNotification") {
        return showUpdateNotification(call.argument);
    }
    // Unknown method names get notImplemented, not an error reply.
    return MethodReply::notImplemented();
}

MethodReply HostWindowChannel::showUpdateNotification(const EncodableValue& argument) {
    const auto* map = argument.as<EncodableMap>();
    // The id is only checked: it is neither shown nor kept.
    const bool valid = map && textEntry(*map, "id", kMaxIdBytes);
    const auto* title = valid ? textEntry(*map, "title", kMaxTitleBytes) : nullptr;
    const auto* body = title ? textEntry(*map, "body", kMaxBodyBytes) : nullptr;
    if (!body) {
        return MethodReply::error("invalid_notification", "Invalid notification text.");
    }
    // A false from showBalloon still gives a success reply, with accepted false and status
    // shell_notify_failed; only bad input gives an error.
    const bool accepted = actions_.showBalloon(*title, *body);
    return MethodReply::success(EncodableMap{
        {"accepted", accepted},
        {"channel", "tray"},
        {"status", accepted ? "queued" : "shell_notify_failed"},
    });
}

void HostWindowChannel::sendTrayCommand(const std::string& command) {
    channel_.invokeMethod("trayCommand", EncodableValue(command));
}

void HostWindowChannel::balloonShown() {
    sendNotificationEvent("shown");
}

void HostWindowChannel::balloonClicked() {
    actions_.bringToFront();
    sendNotificationEvent("clicked");
}

void HostWindowChannel::sendNotificationEvent(const std::string& phase) {
    channel_.invokeMethod("updateNotificationEvent",
                          EncodableMap{{"phase", EncodableValue(phase)}});
}

}  // namespace orvek::host
