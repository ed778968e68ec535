/*
 * Covers the readiness rules and how an ID is chosen: parsing the agent's text, judging a
 * readiness JSON against kHost, trusting its rustdesk_id, and resolving between a live and a
 * managed reader. Each JSON variant comes from test::completeRustDeskSetup() by changing or
 * dropping one key through with and without, so each case tests that key alone. Sources builds its
 * readers and server checks as finished coroutines that count or record their calls. That lets the
 * tests see the order of resolveCurrentRustDeskId and which sources it skips.
 */
#include "remote/rustdesk_readiness.h"

#include <gtest/gtest.h>
#include <stdexcept>

#include "run_task.h"
#include "rustdesk_setup.h"

namespace orvek {
namespace {

using nlohmann::json;
using test::runTask;

// The complete setup is accepted with this host; the server cases differ from it only by case or
// by a missing field.
const QString kHost = "rd.orvek.test";

// Replaces or adds the one key, leaving the rest of the complete setup as it is.
json with(const char* key, json value) {
    json setup = test::completeRustDeskSetup();
    setup[key] = std::move(value);
    return setup;
}

json without(const char* key) {
    json setup = test::completeRustDeskSetup();
    setup.erase(key);
    return setup;
}

// The cases fix these rules. The ID is a bare number or one after an id label; rustdesk_id counts,
// uid and my_id do not. It must be ASCII digits, not all zeros, and not joined to letters. Six
// digits pass, while 12345 (5 digits) and 1234567890123 (13 digits) fail. A labelled ID beats an
// earlier bare number, and of two labels the first wins.
TEST(ParseRegisteredRustDeskIdTest, FindsTheIdInTheAgentsAnswer) {
    const struct {
        QString text;
        std::optional<QString> id;
    } cases[] = {
        {"123456789\n", "123456789"},
        {"  12345678  ", "12345678"},
        {"\r\n123456\r\n", "123456"},
        {"ID: 123456789", "123456789"},
        {"Your Id:\t987654321 (online)", "987654321"},
        {"rustdesk_id='123456789'", "123456789"},
        {"RUSTDESK_ID = \"123456789\"", "123456789"},
        {"id=000000", std::nullopt},
        {"000000", std::nullopt},
        {"first 111111 then id: 654321", "654321"},
        {"id: 111111, id: 222222", "111111"},
        {"1234567890123", std::nullopt},
        {"id: 1234567890123", std::nullopt},
        {"12345", std::nullopt},
        {"id: 123456789abc", std::nullopt},
        {"uid: 123456789", std::nullopt},
        {"my_id: 123456789", std::nullopt},
        {"123 456 789", std::nullopt},
        {"", std::nullopt},
        // Only ASCII counts: other digits, and letters that fold to ASCII.
        {QString::fromUtf8("١٢٣٤٥٦٧٨٩"), std::nullopt},
        {QString::fromUtf8("id: １２３４５６７８９"), std::nullopt},
        {QString::fromUtf8("ruſtdeſk_id: 123456789"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseRegisteredRustDeskId(c.text), c.id) << c.text.toStdString();
    }
}

// Checks run in order. A value that is not an object is unreadable. Then any wrong readiness field
// gives the incomplete message, even when the server is also wrong. Only after that must both
// servers match kHost exactly, case included. ready must be the boolean true. The version must be
// a number of at least 4, and a fraction like 4.5 counts by its whole part. Text fields must match
// with no padding and with the exact case.
TEST(RustDeskConfigurationProblemTest, AppliesTheReadinessRuleInOrder) {
    const QString unreadable = "Не удалось прочитать подтверждение настройки RustDesk.";
    const QString incomplete = "Настройка системной службы RustDesk не завершена или устарела.";
    const QString otherServer =
        "RustDesk ещё не настроен на сервер ORVEK rd.orvek.test. Повторите установку ORVEK "
        "Service для обновления настроек службы.";
    const struct {
        const char* name;
        json value;
        std::optional<QString> problem;
    } cases[] = {
        {"complete", test::completeRustDeskSetup(), std::nullopt},
        {"version 4.5 counts as 4", with("configuration_version", 4.5), std::nullopt},
        {"version 17", with("configuration_version", 17), std::nullopt},
        {"not an object", json::array({test::completeRustDeskSetup()}), unreadable},
        {"a text", "ready", unreadable},
        {"null", nullptr, unreadable},
        {"ready is the text true", with("ready", "true"), incomplete},
        {"ready is 1", with("ready", 1), incomplete},
        {"ready missing", without("ready"), incomplete},
        {"version 3.9", with("configuration_version", 3.9), incomplete},
        {"version as text", with("configuration_version", "4"), incomplete},
        {"version missing", without("configuration_version"), incomplete},
        {"scope in other case", with("configuration_scope", "localsystem"), incomplete},
        {"installation type padded", with("installation_type", " windows-service"), incomplete},
        {"access mode", with("access_mode", "view"), incomplete},
        {"approve mode missing", without("approve_mode"), incomplete},
        {"lock as text", with("remote_configuration_locked", "true"), incomplete},
        {"session sharing off", with("rdp_session_sharing", false), incomplete},
        {"settings not verified", without("settings_verified"), incomplete},
        {"incomplete wins over the server",
         [] {
             json setup = with("ready", false);
             setup["id_server"] = "elsewhere";
             return setup;
         }(),
         incomplete},
        {"id server in other case", with("id_server", "RD.orvek.test"), otherServer},
        {"relay server missing", without("relay_server"), otherServer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rustDeskConfigurationProblem(c.value, kHost), c.problem) << c.name;
    }
}

// The ID is taken only from a setup that passes the readiness rules. It may be a non-negative
// whole number or text the agent parser accepts. Fractions, negatives, booleans, objects and null
// give none.
TEST(ManagedRustDeskIdTest, TrustsTheIdOnlyOfACompleteSetup) {
    const struct {
        const char* name;
        json value;
        std::optional<QString> id;
    } cases[] = {
        {"text", test::completeRustDeskSetup(), "123456789"},
        {"number", with("rustdesk_id", 123456789), "123456789"},
        {"labelled text", with("rustdesk_id", "id: 123456789"), "123456789"},
        {"padded text", with("rustdesk_id", " 123456789\n"), "123456789"},
        {"fraction", with("rustdesk_id", 123456789.5), std::nullopt},
        {"negative", with("rustdesk_id", -123456789), std::nullopt},
        {"boolean", with("rustdesk_id", true), std::nullopt},
        {"object", with("rustdesk_id", {{"id", 123456789}}), std::nullopt},
        {"null", with("rustdesk_id", nullptr), std::nullopt},
        {"missing", without("rustdesk_id"), std::nullopt},
        {"incomplete setup", with("settings_verified", false), std::nullopt},
        {"other server", with("relay_server", "elsewhere"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(managedRustDeskId(c.value, kHost), c.id) << c.name;
    }
}

// Readers that count their calls.
struct Sources {
    Sources(std::optional<QString> liveId, std::optional<QString> managedId)
        : live(std::move(liveId)), managed(std::move(managedId)) {}

    std::optional<QString> live;
    std::optional<QString> managed;
    int liveCalls = 0;
    int managedCalls = 0;
    std::vector<QString> checked;

    // Wraps a fixed value in a coroutine that finishes at once, in place of a reader that would do
    // I/O.
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> value) {
        co_return value;
    }
    static QCoro::Task<bool> known(bool value) { co_return value; }
    // The co_return makes this a coroutine, so the throw lands in the returned task and reaches
    // whoever awaits it, here through runTask.
    static QCoro::Task<bool> broken() {
        throw std::runtime_error("server check failed");
        co_return false;
    }

    // Each read adds to liveCalls, so tests can tell whether the reader ran at all; managedReader
    // does the same with managedCalls.
    RustDeskIdReader liveReader() {
        return [this] {
            ++liveCalls;
            return answer(live);
        };
    }
    RustDeskIdReader managedReader() {
        return [this] {
            ++managedCalls;
            return answer(managed);
        };
    }
    // Records each ID the resolver asks about, then answers result.
    RustDeskServerCheck check(bool result) {
        return [this, result](QString id) {
            checked.push_back(id);
            return known(result);
        };
    }
};

// Live text is parsed, so " 123456789\n" succeeds and the file is never read. An absent, 5-digit
// or all-zero live answer sends the resolver to the file exactly once. When both sources fail
// parsing, the result is none.
TEST(ResolveCurrentRustDeskIdTest, LiveSourceFirstAndTheFileOnlyWhenItFails) {
    Sources valid(" 123456789\n", "987654321");
    EXPECT_EQ(runTask(resolveCurrentRustDeskId(valid.liveReader(), valid.managedReader())),
              "123456789");
    EXPECT_EQ(valid.managedCalls, 0);

    for (const std::optional<QString>& live :
         {std::optional<QString>(), std::optional<QString>("12345"),
          std::optional<QString>("000000")}) {
        Sources fallback(live, "987654321");
        EXPECT_EQ(
            runTask(resolveCurrentRustDeskId(fallback.liveReader(), fallback.managedReader())),
            "987654321");
        EXPECT_EQ(fallback.managedCalls, 1);
    }

    Sources neither("junk", "1234567890123");
    EXPECT_EQ(runTask(resolveCurrentRustDeskId(neither.liveReader(), neither.managedReader())),
              std::nullopt);
}

// The check receives the live ID. Its false answer gives none instead of trying the file's ID,
// which is never checked.
TEST(ResolveCurrentRustDeskIdTest, TheServerCheckDecidesAndItsFailureReachesTheCaller) {
    Sources sources("123456789", "987654321");
    EXPECT_EQ(runTask(resolveCurrentRustDeskId(sources.liveReader(), sources.managedReader(),
                                               sources.check(true))),
              "123456789");
    EXPECT_EQ(runTask(resolveCurrentRustDeskId(sources.liveReader(), sources.managedReader(),
                                               sources.check(false))),
              std::nullopt);
    EXPECT_EQ(sources.checked, (std::vector<QString>{"123456789", "123456789"}));

    // Empty texts fail parsing in both readers, so the check has nothing to ask about.
    Sources none("", "");
    EXPECT_EQ(runTask(resolveCurrentRustDeskId(none.liveReader(), none.managedReader(),
                                               none.check(true))),
              std::nullopt);
    EXPECT_TRUE(none.checked.empty()) << "no ID, no question to the server";

    // A check that throws makes the resolver throw too, rather than yielding none.
    RustDeskServerCheck broken = [](QString) { return Sources::broken(); };
    EXPECT_THROW(
        runTask(resolveCurrentRustDeskId(sources.liveReader(), sources.managedReader(), broken)),
        std::runtime_error);
}

}  // namespace
}  // namespace orvek
