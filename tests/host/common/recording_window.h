#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host_window_actions.h"
#include "manual_loop.h"
#include "method_channel.h"
#include "queued_messenger.h"

namespace orvek::host::testing {

// The host window as the channel sees it: records what it was asked to do.
class RecordingWindow : public HostWindowActions {
public:
    std::vector<std::string> actions;
    bool balloonAccepted = true;

    // What the next hide reports; none keeps the answer back.
    std::optional<bool> hideGone = true;

    void bringToFront() override { actions.push_back("front"); }
    void hideFromScreen(std::function<void(bool gone)> gone) override {
        actions.push_back("hide");
        if (hideGone) {
            gone(*hideGone);
        }
    }
    bool showBalloon(const std::string& title, const std::string& body) override {
        actions.push_back("balloon " + title + " | " + body);
        return balloonAccepted;
    }
    void quit() override { actions.push_back("quit"); }
};

// Host and application ends of a queued messenger pair, with the
// application's side of "orvek_window" recording what the host sends.
struct ChannelFixture {
    engine::testing::ManualLoop loop;
    std::unique_ptr<engine::QueuedMessenger> hostEnd;
    std::unique_ptr<engine::QueuedMessenger> appEnd;
    std::optional<engine::MethodChannel> app;
    std::vector<engine::MethodCall> received;

    ChannelFixture() {
        std::tie(hostEnd, appEnd) = engine::QueuedMessenger::createPair(loop.poster());
        app.emplace(*appEnd, "orvek_window");
        app->setMethodCallHandler(
            [this](const engine::MethodCall& call, const engine::MethodResultCallback& result) {
                received.push_back(call);
                result(engine::MethodReply::success());
            });
    }

    engine::MethodReply call(const std::string& method, engine::EncodableValue argument = {}) {
        std::optional<engine::MethodReply> reply;
        app->invokeMethod(method, std::move(argument),
                          [&](engine::MethodReply r) { reply = std::move(r); });
        loop.run();
        return reply.value();
    }
};

}  // namespace orvek::host::testing
