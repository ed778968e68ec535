#pragma once

#include <string>

#include "binary_messenger.h"
#include "host_window_actions.h"
#include "method_channel.h"

namespace orvek::host {

inline constexpr const char* kWindowChannelName = "orvek_window";

// The host's end of the "orvek_window" channel: answers the application's
// calls through the window actions and sends the tray's commands and balloon
// events. The host never waits for, nor reads, the application's replies.
class HostWindowChannel {
public:
    HostWindowChannel(engine::BinaryMessenger& messenger, HostWindowActions& actions);

    // "request" or "support", sent as a plain string.
    void sendTrayCommand(const std::string& command);
    void balloonShown();
    // The window comes to the front before the application hears of it.
    void balloonClicked();

private:
    engine::MethodReply handleCall(const engine::MethodCall& call);
    engine::MethodReply showUpdateNotification(const engine::EncodableValue& argument);
    void sendNotificationEvent(const std::string& phase);

    HostWindowActions& actions_;
    engine::MethodChannel channel_;
};

}  // namespace orvek::host
