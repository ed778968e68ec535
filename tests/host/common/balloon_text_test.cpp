/*
 * Checks that cutUtf16 trims text to a limit in UTF-16 code units without splitting a surrogate
 * pair: the cases show a title limit of 63 units, an emoji of two units being dropped whole when
 * only one unit is left, and a body of 300 units cut to 255.
 */
#include "balloon_text.h"

#include <gtest/gtest.h>

namespace orvek::host {
namespace {

TEST(BalloonText, CutsToTheLimitWithoutSplittingACharacter) {
    const std::u16string title63(63, u'Ж');
    const std::u16string emoji = u"\U0001F600";  // two UTF-16 units
    const struct {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"Обновление", u"Обновление"},
        {title63, title63},
        {title63 + u"!", title63},
        {std::u16string(62, u'a') + emoji, std::u16string(62, u'a')},
        {std::u16string(61, u'a') + emoji, std::u16string(61, u'a') + emoji},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutUtf16(c.text, kBalloonTitleUnits), c.expected);
    }
    // The body limit alone: 300 plain units come back as 255.
    EXPECT_EQ(cutUtf16(std::u16string(300, u'b'), kBalloonBodyUnits).size(), 255u);
}

}  // namespace
}  // namespace orvek::host
