/*
 * Tests method channels over a pair of queued messengers whose deliveries wait on a manual loop,
 * so nothing moves until the test runs the loop. Each test sets up a host-side channel, a raw
 * handler, or nothing at all on one end, then calls from the other end and drains the loop to see
 * which reply comes back. Together they pin down routing by channel name, the fallback replies for
 * missing handlers, failing handlers and bad bytes, and that each call gets at most one answer,
 * and none once either side has been destroyed.
 */
#include "method_channel.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "manual_loop.h"
#include "queued_messenger.h"

namespace orvek::engine {
namespace {

using testing::ManualLoop;

// Two ends of one queued pair, like host and application.
class MethodChannelTest : public ::testing::Test {
protected:
    ManualLoop loop;
    std::unique_ptr<QueuedMessenger> hostEnd;
    std::unique_ptr<QueuedMessenger> appEnd;

    void SetUp() override {
        // Both ends post into the same loop, so a single run() carries a call across and its reply
        // back.
        std::tie(hostEnd, appEnd) = QueuedMessenger::createPair(loop.poster());
    }

    // Calls from the application's end and returns the reply, if one came.
    std::optional<MethodReply> callFromApp(const std::string& method,
                                           EncodableValue argument = {}) {
        // The calling channel lives only for this one call; the reply is caught before it goes out
        // of scope at return.
        MethodChannel channel(*appEnd, "orvek_window");
        std::optional<MethodReply> reply;
        channel.invokeMethod(method, std::move(argument), [&](MethodReply r) { reply = r; });
        // Runs every queued task, including the reply the handler posts, so reply is empty only if
        // no answer was sent at all.
        loop.run();
        return reply;
    }
};

TEST_F(MethodChannelTest, CallReachesTheHandlerAndTheReplyComesBack) {
    MethodChannel host(*hostEnd, "orvek_window");
    host.setMethodCallHandler([](const MethodCall& call, const MethodResultCallback& result) {
        result(MethodReply::success(EncodableList{call.method, call.argument}));
    });
    const EncodableValue argument = EncodableMap{{"phase", "clicked"}};
    EXPECT_EQ(callFromApp("updateNotificationEvent", argument),
              MethodReply::success(EncodableList{"updateNotificationEvent", argument}));
}

TEST_F(MethodChannelTest, SendNeverReentersTheSender) {
    MethodChannel host(*hostEnd, "orvek_window");
    int handled = 0;
    host.setMethodCallHandler([&](const MethodCall&, const MethodResultCallback& result) {
        ++handled;
        result(MethodReply::success());
    });
    MethodChannel app(*appEnd, "orvek_window");
    bool replied = false;
    app.invokeMethod("showMainWindow", {}, [&](MethodReply) { replied = true; });
    // Delivery is queued rather than direct, so invokeMethod returns before the host handler has
    // run.
    EXPECT_EQ(handled, 0);
    loop.run();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(replied);
}

TEST_F(MethodChannelTest, ChannelWithoutHandlerAnswersNotImplemented) {
    // No host channel has been made yet, so no handler is registered under the name and the call
    // falls back to notImplemented.
    EXPECT_EQ(callFromApp("showMainWindow"), MethodReply::notImplemented());

    // A channel that has gone takes its handler with it.
    {
        MethodChannel host(*hostEnd, "orvek_window");
        host.setMethodCallHandler([](const MethodCall&, const MethodResultCallback& result) {
            result(MethodReply::success());
        });
    }
    // The host channel was destroyed at the end of the block above, so its handler is unregistered
    // and the call falls back again.
    EXPECT_EQ(callFromApp("showMainWindow"), MethodReply::notImplemented());
}

TEST_F(MethodChannelTest, UndecodableCallGetsMalformedCallAndSkipsTheHandler) {
    MethodChannel host(*hostEnd, "orvek_window");
    bool handled = false;
    host.setMethodCallHandler(
        [&](const MethodCall&, const MethodResultCallback&) { handled = true; });

    std::optional<ByteBuffer> answer;
    // Going past the channel to the raw messenger: in the wire format a 7 starts a string and 9 is
    // its size, but only one byte follows, so the call can't be decoded.
    appEnd->send("orvek_window", {7, 9, 'x'}, [&](ByteBuffer bytes) { answer = bytes; });
    loop.run();

    ASSERT_TRUE(answer.has_value());
    const auto reply = StandardMethodCodec::decodeReply(*answer);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, MethodReply::Kind::error);
    EXPECT_EQ(reply->errorCode, "malformed_call");
    EXPECT_FALSE(handled);
}

TEST_F(MethodChannelTest, UndecodableReplyArrivesAsMalformedReply) {
    hostEnd->setMessageHandler("orvek_window", [](ByteBuffer, const BinaryReply& reply) {
        // Answers with bytes that don't decode as a reply, so the caller must be given an error
        // rather than nothing.
        reply({0, 99});
    });
    const auto reply = callFromApp("showMainWindow");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, MethodReply::Kind::error);
    EXPECT_EQ(reply->errorCode, "malformed_reply");
}

TEST_F(MethodChannelTest, OnlyTheFirstAnswerCounts) {
    MethodChannel host(*hostEnd, "orvek_window");
    host.setMethodCallHandler([](const MethodCall&, const MethodResultCallback& result) {
        result(MethodReply::success(1));
        // The second answer reaches the result callback but is dropped; the test expects exactly
        // one reply, carrying 1.
        result(MethodReply::success(2));
    });
    MethodChannel app(*appEnd, "orvek_window");
    std::vector<MethodReply> replies;
    app.invokeMethod("x", {}, [&](MethodReply r) { replies.push_back(r); });
    loop.run();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], MethodReply::success(1));
}

TEST_F(MethodChannelTest, LateAnswersAreDroppedWhenEitherSideHasGone) {
    MethodResultCallback kept;
    auto host = std::make_unique<MethodChannel>(*hostEnd, "orvek_window");
    host->setMethodCallHandler(
        [&](const MethodCall&, const MethodResultCallback& result) { kept = result; });

    bool replied = false;
    MethodChannel app(*appEnd, "orvek_window");
    app.invokeMethod("x", {}, [&](MethodReply) { replied = true; });
    loop.run();
    ASSERT_TRUE(kept);

    host.reset();  // the answering channel has gone
    // The result callback was copied out of the handler, so it is still callable after its channel
    // is gone, yet it must send nothing.
    kept(MethodReply::success());
    loop.run();
    EXPECT_FALSE(replied);

    // The asking end has gone before the answer arrives.
    hostEnd->setMessageHandler("orvek_window", [](ByteBuffer, const BinaryReply& reply) {
        reply({0, 0});
    });
    appEnd->send("orvek_window", {}, [&](ByteBuffer) { replied = true; });
    // The raw reply is already queued when the asking end is destroyed, so running the loop must
    // not call its callback.
    appEnd.reset();
    loop.run();
    EXPECT_FALSE(replied);
}

TEST_F(MethodChannelTest, FailingHandlerDoesNotLeaveTheCallerWaiting) {
    MethodChannel host(*hostEnd, "orvek_window");
    host.setMethodCallHandler(
        [](const MethodCall&, const MethodResultCallback&) { throw std::runtime_error("boom"); });
    // The exception must not escape to the loop; the caller is answered with notImplemented
    // instead of waiting forever.
    EXPECT_EQ(callFromApp("x"), MethodReply::notImplemented());
}

}  // namespace
}  // namespace orvek::engine
