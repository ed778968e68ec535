/*
 * Drives HostWindowChannel from the application end of a queued messenger pair and checks both its
 * replies and what it asks a RecordingWindow to do. Each call goes from ChannelFixture::call
 * through the host end to the channel, which acts on the window and replies. The reply only
 * arrives after the fixture's manual loop runs. Events the channel raises by itself, such as
 * balloon shown and clicked, travel the other way and land in the fixture's received list.
 */
#include "host_window_channel.h"

#include <gtest/gtest.h>

#include "recording_window.h"

namespace orvek::host {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;
using testing::ChannelFixture;
using testing::RecordingWindow;

class HostWindowChannelTest : public ::testing::Test {
protected:
    ChannelFixture fixture;
    RecordingWindow window;
    // Declared last because members are built in declaration order, and the channel needs the
    // fixture's host end and the window to exist already.
    HostWindowChannel channel{*fixture.hostEnd, window};
};

// Builds the map that showUpdateNotification expects. Each slot is an EncodableValue, so a test
// can put a wrong type, an empty string or a null in any of them.
EncodableMap notification(EncodableValue id, EncodableValue title, EncodableValue body) {
    return {{"id", std::move(id)}, {"title", std::move(title)}, {"body", std::move(body)}};
}

TEST_F(HostWindowChannelTest, ShowMainWindowBringsTheWindowToTheFront) {
    EXPECT_EQ(fixture.call("showMainWindow"), MethodReply::success());
    EXPECT_EQ(window.actions, std::vector<std::string>{"front"});
}

TEST_F(HostWindowChannelTest, HideMainWindowAnswersOnceTheWindowHasLeftTheScreen) {
    EXPECT_EQ(fixture.call("hideMainWindow"), MethodReply::success());
    // With hideGone false, the recording window reports that the window is still on screen, and
    // the channel turns that into a still_shown error instead of success.
    window.hideGone = false;
    EXPECT_EQ(fixture.call("hideMainWindow"),
              MethodReply::error("still_shown", "The window did not leave the screen."));
    EXPECT_EQ(window.actions, (std::vector<std::string>{"hide", "hide"}));

    // No answer while the window is still on its way off the screen.
    window.hideGone.reset();
    // With hideGone reset, RecordingWindow never calls back, so the channel has nothing to reply
    // with. fixture.call would throw on reply.value(), so the call is made by hand and only the
    // flag is checked.
    bool answered = false;
    fixture.app->invokeMethod("hideMainWindow", {}, [&](MethodReply) { answered = true; });
    fixture.loop.run();
    EXPECT_FALSE(answered);
}

TEST_F(HostWindowChannelTest, OtherMethodsAreNotImplemented) {
    // Method names are matched exactly, case included. trayCommand, which the host itself sends to
    // the application, is not answered when the application calls it.
    EXPECT_EQ(fixture.call("showmainwindow"), MethodReply::notImplemented());
    EXPECT_EQ(fixture.call("HideMainWindow"), MethodReply::notImplemented());
    EXPECT_EQ(fixture.call("trayCommand", "request"), MethodReply::notImplemented());
    EXPECT_TRUE(window.actions.empty());
}

TEST_F(HostWindowChannelTest, ValidNotificationShowsTheBalloonAndReportsIt) {
    // The title and body reach showBalloon unchanged, as the recorded action shows, and the reply
    // map reports that the window accepted the balloon.
    const auto argument = notification("1.0.29+30", "Обновление", "Установите версию");
    EXPECT_EQ(fixture.call("showUpdateNotification", argument),
              MethodReply::success(
                  EncodableMap{{"accepted", true}, {"channel", "tray"}, {"status", "queued"}}));
    EXPECT_EQ(window.actions, std::vector<std::string>{"balloon Обновление | Установите версию"});

    // When showBalloon returns false the call still succeeds. Only accepted and status change, so
    // the application learns of the refusal without getting an error.
    window.balloonAccepted = false;
    EXPECT_EQ(fixture.call("showUpdateNotification", argument),
              MethodReply::success(EncodableMap{
                  {"accepted", false}, {"channel", "tray"}, {"status", "shell_notify_failed"}}));
}

TEST_F(HostWindowChannelTest, TextLengthsAreCountedInUtf8Bytes) {
    // 256 two-byte letters: 512 bytes, the longest title allowed.
    std::string title;
    for (int i = 0; i < 256; ++i) {
        title += "Ж";
    }
    // The 128-byte id and the 4096-byte body sit exactly on their limits. Together with the
    // 512-byte title, this shows that every upper bound is inclusive.
    const auto reply =
        fixture.call("showUpdateNotification",
                     notification(std::string(128, 'i'), title, std::string(4096, 'b')));
    EXPECT_EQ(reply.kind, MethodReply::Kind::success);
    // A single balloon action shows that the texts went through to the window, not just through
    // validation.
    ASSERT_EQ(window.actions.size(), 1u);
}

TEST_F(HostWindowChannelTest, InvalidNotificationsAreRefusedAndShowNothing) {
    const std::string ok = "x";
    // Each case breaks exactly one rule: a byte over a limit, an empty or null value, a wrong
    // type, a missing key, or an argument that is not a map.
    const struct {
        const char* what;
        EncodableValue argument;
    } cases[] = {
        {"129-byte id", notification(std::string(129, 'i'), ok, ok)},
        {"number id", notification(std::int32_t{7}, ok, ok)},
        {"513-byte title", notification(ok, std::string(513, 't'), ok)},
        {"4097-byte body", notification(ok, ok, std::string(4097, 'b'))},
        {"empty id", notification("", ok, ok)},
        {"empty title", notification(ok, "", ok)},
        {"empty body", notification(ok, ok, "")},
        {"null body", notification(ok, ok, EncodableValue())},
        {"missing title", EncodableMap{{"id", ok}, {"body", ok}}},
        {"not a map", EncodableList{ok, ok, ok}},
        {"text argument", EncodableValue(ok)},
        {"no argument", EncodableValue()},
    };
    // Every case gets the same error code and message, so the streamed what text is the only way
    // to tell which case failed.
    for (const auto& c : cases) {
        EXPECT_EQ(fixture.call("showUpdateNotification", c.argument),
                  MethodReply::error("invalid_notification", "Invalid notification text."))
            << c.what;
    }
    // Checked once after the loop: no invalid case may reach showBalloon.
    EXPECT_TRUE(window.actions.empty());
}

TEST_F(HostWindowChannelTest, BalloonEventsReachTheApplication) {
    // Called directly on the host side, as the tray would call them. A shown event leaves the
    // window alone, while a click brings it forward.
    channel.balloonShown();
    channel.balloonClicked();
    // The window is in front before the application hears of the click.
    EXPECT_EQ(window.actions, std::vector<std::string>{"front"});
    EXPECT_TRUE(fixture.received.empty());
    fixture.loop.run();

    // The two events keep their order, and each carries only a phase key.
    ASSERT_EQ(fixture.received.size(), 2u);
    EXPECT_EQ(fixture.received[0].method, "updateNotificationEvent");
    EXPECT_EQ(fixture.received[0].argument, EncodableValue(EncodableMap{{"phase", "shown"}}));
    EXPECT_EQ(fixture.received[1].argument, EncodableValue(EncodableMap{{"phase", "clicked"}}));
}

}  // namespace
}  // namespace orvek::host
