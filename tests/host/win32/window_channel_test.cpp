/*
 * Integration tests of the host's window method channel. Each test starts a host whose window is
 * already shown, sends encoded method calls as the application would, and compares the reply with
 * the expected one. They cover showing and hiding the window, the checks on update notification
 * fields, and the replies to unknown names and to bytes that are not a method call.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "host_process.h"
#include "shown_host.h"

namespace orvek::host::testing {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;
namespace Codec = engine::StandardMethodCodec;

class WindowChannel : public ShownHostTest {
protected:
    std::optional<MethodReply> call(const std::string& method, EncodableValue argument = {}) {
        // Encodes the call with the standard method codec, sends it as the application and returns
        // the host's reply.
        return host().reply(
            host().sendFromApplication(Codec::encodeMethodCall({method, std::move(argument)})));
    }
};

std::string repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(WindowChannel, ShowMainWindowBringsTheHiddenWindowBack) {
    // This calls shown_.hide() directly so that a failure ends this test. ASSERT_TRUE inside the
    // fixture's hide() returns only from that helper.
    ASSERT_TRUE(shown_.hide());
    EXPECT_EQ(call("showMainWindow"), MethodReply::success());
    EXPECT_TRUE(comesBack());
}

// The answer comes once the window is off the screen; Wine has no compositor,
// so that is as soon as it is hidden.
TEST_F(WindowChannel, HideMainWindowAnswersWithTheWindowHidden) {
    EXPECT_EQ(call("hideMainWindow"), MethodReply::success());
    // This is checked right after the reply with no wait, so it relies on the reply coming only
    // once the window is hidden.
    EXPECT_FALSE(IsWindowVisible(window()));
    EXPECT_EQ(call("showMainWindow"), MethodReply::success());
    EXPECT_TRUE(comesBack());
}

TEST_F(WindowChannel, UpdateNotificationsAreCheckedBeforeTheBalloon) {
    const EncodableMap valid{
        {"id", "release-1.0.30+31"},
        {"title", "Доступно обновление"},
        {"body", "Установите версию 1.0.30, чтобы продолжить работу."},
    };
    // with replaces one field and without drops one, each on a copy of valid, so every case
    // differs from the valid map in one thing only.
    const auto with = [&](const char* key, EncodableValue value) {
        auto changed = valid;
        changed[EncodableValue(key)] = std::move(value);
        return EncodableValue(changed);
    };
    const auto without = [&](const char* key) {
        auto changed = valid;
        changed.erase(EncodableValue(key));
        return EncodableValue(changed);
    };
    const auto queued = MethodReply::success(
        EncodableMap{{"accepted", true}, {"channel", "tray"}, {"status", "queued"}});
    const auto invalid = MethodReply::error("invalid_notification", "Invalid notification text.");

    const struct {
        const char* request;
        EncodableValue argument;
        MethodReply reply;
    } cases[] = {
        {"valid", EncodableValue(valid), queued},
        {"128-byte id", with("id", std::string(128, 'i')), queued},
        {"512-byte title", with("title", repeat("Ж", 256)), queued},
        {"4096-byte body", with("body", repeat("б", 2048)), queued},
        {"129-byte id", with("id", std::string(129, 'i')), invalid},
        {"number as id", with("id", std::int32_t{7}), invalid},
        {"513-byte title", with("title", repeat("Ж", 256) + "!"), invalid},
        {"empty body", with("body", ""), invalid},
        {"no title", without("title"), invalid},
        {"not a map", EncodableValue("Доступно обновление"), invalid},
    };
    // The cases mark the limits: an id of at most 128 bytes, a title of at most 512 UTF-8 bytes,
    // and a 4096-byte body accepted but an empty one refused. Values must be strings and the
    // argument a map. For example, 256 Ж is exactly 512 bytes, and one more "!" makes 513 and is
    // refused.
    for (const auto& c : cases) {
        EXPECT_EQ(call("showUpdateNotification", c.argument), c.reply) << c.request;
    }
}

TEST_F(WindowChannel, OtherCallsGetTheProtocolsAnswers) {
    EXPECT_EQ(call("minimizeMainWindow"), MethodReply::notImplemented());
    EXPECT_EQ(call("ShowMainWindow"), MethodReply::notImplemented());  // names are exact

    // Bytes that do not decode as a method call must get a malformed_call error reply, and the
    // host must keep running.
    const engine::ByteBuffer garbage{0xFF, 0x00, 0x13};
    const auto reply = host().reply(host().sendFromApplication(garbage));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errorCode, "malformed_call");
    EXPECT_TRUE(host().running());
}

}  // namespace
}  // namespace orvek::host::testing
