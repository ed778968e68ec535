/*
 * Checks the tray menu's item list and what each command does. trayMenuItems gives ids and texts
 * in menu order. runTrayMenuCommand acts on a RecordingWindow and, for some commands, sends
 * trayCommand through a HostWindowChannel to the fixture's application end.
 */
#include "tray_menu.h"

#include <gtest/gtest.h>

#include "recording_window.h"

namespace orvek::host {
namespace {

using testing::ChannelFixture;
using testing::RecordingWindow;

TEST(TrayMenu, ItemsInOrder) {
    std::vector<std::pair<int, std::string>> items;
    for (const auto& item : trayMenuItems()) {
        items.emplace_back(item.commandId, std::string(item.text));
    }
    // The entry with id 0 and empty text sits between the first three items and the close item.
    const std::vector<std::pair<int, std::string>> expected{
        {40101, "Открыть"}, {40102, "Отправить заявку"}, {40103, "Удаленная помощь"}, {0, ""},
        {40104, "Закрыть"},
    };
    EXPECT_EQ(items, expected);
}

TEST(TrayMenu, CommandsActOnTheWindowAndTellTheApplication) {
    const struct {
        int id;
        std::vector<std::string> actions;
        std::vector<std::string> sent;  // "trayCommand" arguments
    } cases[] = {
        {40101, {"front"}, {}},
        {40102, {"front"}, {"request"}},
        {40103, {"front"}, {"support"}},
        {40104, {"quit"}, {}},
    };
    for (const auto& c : cases) {
        // A fresh fixture, window and channel for each case, so actions and received calls from
        // one command cannot leak into the next.
        ChannelFixture fixture;
        RecordingWindow window;
        HostWindowChannel channel(*fixture.hostEnd, window);

        EXPECT_TRUE(runTrayMenuCommand(c.id, window, channel)) << c.id;
        EXPECT_EQ(window.actions, c.actions) << c.id;
        // The trayCommand messages are queued, so the loop must run before received holds them.
        fixture.loop.run();
        std::vector<std::string> sent;
        for (const auto& call : fixture.received) {
            EXPECT_EQ(call.method, "trayCommand");
            const auto* text = call.argument.as<std::string>();  // a plain string, not a map
            ASSERT_NE(text, nullptr) << c.id;
            sent.push_back(*text);
        }
        EXPECT_EQ(sent, c.sent) << c.id;
    }
}

TEST(TrayMenu, UnknownCommandIsLeftToTheHost) {
    ChannelFixture fixture;
    RecordingWindow window;
    HostWindowChannel channel(*fixture.hostEnd, window);
    // An id outside the menu, including the separator's 0, returns false and touches nothing,
    // leaving the command to the caller.
    EXPECT_FALSE(runTrayMenuCommand(40105, window, channel));
    EXPECT_FALSE(runTrayMenuCommand(0, window, channel));
    EXPECT_TRUE(window.actions.empty());
}

}  // namespace
}  // namespace orvek::host
