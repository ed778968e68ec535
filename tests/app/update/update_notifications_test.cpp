#include "update/update_notifications.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "platform/task_scope.h"
#include "platform/window_channel.h"
#include "run_task.h"
#include "standard_method_codec.h"

namespace orvek {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;
using test::runTask;

// Each argument that is null is left out of the map, so a row can model a reply with a missing
// key; passing {} gives that null value.
EncodableValue hostReply(EncodableValue accepted, EncodableValue channel, EncodableValue status) {
    EncodableMap map;
    if (!accepted.isNull()) {
        map[EncodableValue("accepted")] = accepted;
    }
    if (!channel.isNull()) {
        map[EncodableValue("channel")] = channel;
    }
    if (!status.isNull()) {
        map[EncodableValue("status")] = status;
    }
    return EncodableValue(map);
}

// The host's end of the channel: answers showUpdateNotification with the
// reply given, after a short while.
class HostChannel final : public WindowChannel {
public:
    void setCallHandler(CallHandler) override {}
    // The call is recorded before the sleep, so a call still in flight is already counted; the
    // deadline is ignored.
    QCoro::Task<MethodReply> invoke(QString method, EncodableValue argument,
                                    QDeadlineTimer) override {
        calls.emplace_back(method, argument);
        // The 20 ms pause keeps a first announcement in flight while the overlap test starts a
        // second one.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return reply;
    }
    // Starts as the reply the tests expect to count as accepted and queued on the tray.
    MethodReply reply = MethodReply::success(hostReply(true, "tray", "queued"));
    std::vector<std::pair<QString, EncodableValue>> calls;
};

// In these rows, acceptance needs a boolean true, the "tray" channel and a string status. Another
// channel keeps the status but not the acceptance, and any malformed shape, including a non-map or
// no value, gives invalid_native_response.
TEST(UpdateNotificationDispatch, FromNative) {
    const struct {
        const char* name;
        EncodableValue reply;
        UpdateNotificationDispatch expected;
    } rows[] = {
        {"queued on the tray", hostReply(true, "tray", "queued"), {true, "queued"}},
        {"shell refused",
         hostReply(false, "tray", "shell_notify_failed"),
         {false, "shell_notify_failed"}},
        {"status missing", hostReply(true, "tray", {}), {false, "invalid_native_response"}},
        {"accepted as text",
         hostReply("true", "tray", "queued"),
         {false, "invalid_native_response"}},
        {"no value", EncodableValue(), {false, "invalid_native_response"}},
        {"another channel", hostReply(true, "balloon", "queued"), {false, "queued"}},
        {"status not a word", hostReply(true, "tray", 1), {false, "invalid_native_response"}},
        {"not a map", EncodableValue("queued"), {false, "invalid_native_response"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(UpdateNotificationDispatch::fromNative(row.reply), row.expected) << row.name;
    }
}

class UpdateNotificationTrackerTest : public ::testing::Test {
protected:
    // Each call builds a fresh sender for the same host and version with the given build; nullopt
    // means the host was not called.
    std::optional<UpdateNotificationDispatch> notify(qint64 build) {
        return runTask(tracker_.notifyTrustedRelease(
            build, updateNotificationSender(host_, {QStringLiteral("1.0.30"), build})));
    }
    HostChannel host_;
    UpdateNotificationTracker tracker_;
};

TEST_F(UpdateNotificationTrackerTest, AnnouncesABuildOnceWithTheThreeTexts) {
    EXPECT_EQ(notify(31), (UpdateNotificationDispatch{true, "queued"}));
    ASSERT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(host_.calls[0].first, QStringLiteral("showUpdateNotification"));
    const EncodableMap expected{
        {EncodableValue("id"), EncodableValue("windows_client:31")},
        {EncodableValue("title"), EncodableValue("ORVEK Service: обязательное обновление")},
        {EncodableValue("body"),
         EncodableValue("Доступна версия 1.0.30. Откройте ORVEK Service, чтобы обновить "
                        "программу. RustDesk и настройки сохранятся.")},
    };
    EXPECT_EQ(host_.calls[0].second, EncodableValue(expected));

    EXPECT_EQ(notify(31), std::nullopt) << "a later check sends nothing";
    // Build 0 was never announced, yet it is not sent either.
    EXPECT_EQ(notify(0), std::nullopt);
    EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(UpdateNotificationTrackerTest, OneThatWasNotQueuedIsSentAgain) {
    // A reply that is not a queued acceptance leaves the build unannounced. A refusal keeps the
    // host's status, while an error reply or a missing handler both become native_dispatch_failed.
    host_.reply = MethodReply::success(hostReply(false, "tray", "shell_notify_failed"));
    EXPECT_EQ(notify(31), (UpdateNotificationDispatch{false, "shell_notify_failed"}));
    host_.reply = MethodReply::error("invalid_notification", "Invalid notification text.");
    EXPECT_EQ(notify(31), (UpdateNotificationDispatch{false, "native_dispatch_failed"}));
    host_.reply = MethodReply::notImplemented();
    EXPECT_EQ(notify(31), (UpdateNotificationDispatch{false, "native_dispatch_failed"}));
    host_.reply = MethodReply::success(hostReply(true, "tray", "queued"));
    EXPECT_EQ(notify(31), (UpdateNotificationDispatch{true, "queued"}));
    // All four attempts reached the host, and after the queued one build 31 counts as announced.
    EXPECT_EQ(host_.calls.size(), 4u);
    EXPECT_TRUE(tracker_.announced(31));
}

TEST_F(UpdateNotificationTrackerTest, AnnouncementsOfOneBuildNeverOverlap) {
    TaskScope tasks;
    // Shared so the coroutine writes its result into storage that outlives the expression that
    // started it.
    auto first = std::make_shared<std::optional<UpdateNotificationDispatch>>();
    tasks.start(
        [](UpdateNotificationTracker& tracker, HostChannel& host,
           std::shared_ptr<std::optional<UpdateNotificationDispatch>> out) -> QCoro::Task<void> {
            *out = co_await tracker.notifyTrustedRelease(
                31, updateNotificationSender(host, {QStringLiteral("1.0.30"), 31}));
        }(tracker_, host_, first));
    // While the first announcement sleeps in the host, a second one for build 31 yields nullopt
    // without calling the host.
    EXPECT_EQ(notify(31), std::nullopt) << "the first is still being sent";
    // Closing waits up to 2 s for the first announcement to finish, so its result can be read.
    EXPECT_TRUE(tasks.close(QDeadlineTimer(2000)));
    EXPECT_EQ(*first, (UpdateNotificationDispatch{true, "queued"}));
    EXPECT_EQ(host_.calls.size(), 1u);
}

}  // namespace
}  // namespace orvek
