#include "platform/qt/engine_window_channel.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QTimer>
#include <stdexcept>

#include "queued_messenger.h"
#include "run_task.h"

namespace orvek {
namespace {

using engine::EncodableValue;
using engine::MethodCall;
using engine::MethodReply;
using engine::MethodResultCallback;
using test::runTask;

// Host and application ends of one queued messenger pair, delivering through
// the Qt event loop as the real engine does.
class EngineWindowChannelTest : public testing::Test {
protected:
    // Sends a call from the host and waits until its reply arrives.
    MethodReply callFromHost(const std::string& method, EncodableValue argument) {
        std::optional<MethodReply> reply;
        host_.invokeMethod(method, std::move(argument), [&](MethodReply r) { reply = r; });
        for (int i = 0; i < 1000 && !reply; ++i) {
            runTask(QCoro::sleepFor(std::chrono::milliseconds(1)));
        }
        return reply.value_or(MethodReply::error("test", "no reply arrived"));
    }

    // first: the host's end, second: the application's.
    std::pair<std::unique_ptr<engine::QueuedMessenger>, std::unique_ptr<engine::QueuedMessenger>>
        ends_ = engine::QueuedMessenger::createPair(
            [](std::function<void()> task) { QTimer::singleShot(0, std::move(task)); });
    engine::MethodChannel host_{*ends_.first, "orvek_window"};
    TaskScope tasks_;
    EngineWindowChannel app_{*ends_.second, tasks_};
};

TEST_F(EngineWindowChannelTest, InvokeCompletesWithTheHostsReply) {
    host_.setMethodCallHandler([](const MethodCall& call, const MethodResultCallback& result) {
        result(MethodReply::success(engine::EncodableList{call.method, call.argument}));
    });
    EXPECT_EQ(runTask(app_.invoke("showMainWindow", {})),
              MethodReply::success(engine::EncodableList{"showMainWindow", EncodableValue()}));
}

TEST_F(EngineWindowChannelTest, HandlersAwaitedReplyIsSent) {
    app_.setCallHandler([](MethodCall call) -> QCoro::Task<MethodReply> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return MethodReply::success(call.argument);
    });
    EXPECT_EQ(callFromHost("trayCommand", "request"), MethodReply::success("request"));
}

TEST_F(EngineWindowChannelTest, FailingHandlerIsAnsweredWithAnError) {
    app_.setCallHandler([](MethodCall) -> QCoro::Task<MethodReply> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("broken");
    });
    const MethodReply reply = callFromHost("trayCommand", "show");
    EXPECT_EQ(reply.kind, MethodReply::Kind::error);
    EXPECT_EQ(reply.errorCode, "handler_failed");
}

TEST_F(EngineWindowChannelTest, NotImplementedWhenNobodyAnswers) {
    EXPECT_EQ(runTask(app_.invoke("showMainWindow", {})), MethodReply::notImplemented());

    app_.setCallHandler(
        [](MethodCall) -> QCoro::Task<MethodReply> { co_return MethodReply::success(); });
    app_.setCallHandler({});
    EXPECT_EQ(callFromHost("trayCommand", "show"), MethodReply::notImplemented());

    // A host handler that drops the call without answering does not leave
    // the caller waiting for ever.
    host_.setMethodCallHandler([](const MethodCall&, const MethodResultCallback&) {});
    EXPECT_EQ(runTask(app_.invoke("showMainWindow", {})), MethodReply::notImplemented());
}

// A host that keeps a call without answering must not hold a closing
// application; after the close, the host's calls find no handler.
// A host that keeps a call and never answers holds its caller only until
// the call's deadline; an answer after that changes nothing.
TEST_F(EngineWindowChannelTest, ACallThatIsNotAnsweredInTimeEndsAtItsDeadline) {
    std::vector<MethodResultCallback> kept;
    host_.setMethodCallHandler(
        [&kept](const MethodCall&, const MethodResultCallback& result) { kept.push_back(result); });
    const MethodReply reply =
        runTask(app_.invoke("showMainWindow", {}, QDeadlineTimer(std::chrono::milliseconds(50))));
    EXPECT_EQ(reply.kind, MethodReply::Kind::error);
    EXPECT_EQ(reply.errorCode, "timed_out");
    ASSERT_EQ(kept.size(), 1u);
    kept.front()(MethodReply::success());
    runTask(QCoro::sleepFor(std::chrono::milliseconds(5)));
}

TEST_F(EngineWindowChannelTest, ClosingCompletesWaitingCallsAndTakesNoMore) {
    engine::MethodResultCallback kept;
    host_.setMethodCallHandler(
        [&kept](const MethodCall&, const MethodResultCallback& result) { kept = result; });
    app_.setCallHandler(
        [](MethodCall) -> QCoro::Task<MethodReply> { co_return MethodReply::success(); });
    QCoro::Task<MethodReply> waiting = app_.invoke("showMainWindow", {});
    for (int i = 0; i < 1000 && !kept; ++i) {
        runTask(QCoro::sleepFor(std::chrono::milliseconds(1)));
    }
    ASSERT_TRUE(kept) << "the host has the call";

    app_.close();
    EXPECT_EQ(runTask(std::move(waiting)), MethodReply::notImplemented());
    EXPECT_EQ(runTask(app_.invoke("showMainWindow", {})), MethodReply::notImplemented());
    EXPECT_EQ(callFromHost("trayCommand", "show"), MethodReply::notImplemented());
}

}  // namespace
}  // namespace orvek
