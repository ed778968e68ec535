/*
 * Checks the three Kazakh phone helpers: normalizeKzPhone brings common spellings to +7 and ten
 * digits, isKzPhone accepts only that exact form, and formatKzPhone spaces it out for display.
 */
#include "profile/kz_phone.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(KzPhone, Normalize) {
    // Ten digits get +7 in front, and eleven digits led by 8 or 7 get that lead replaced by +7.
    // Any other input is only trimmed, and input without a single ASCII digit becomes empty.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"8 701 234 56 78", "+77012345678"},
        {"+7 (701) 234-56-78", "+77012345678"},
        {"7012345678", "+77012345678"},
        {"77012345678", "+77012345678"},
        {"+77012345678", "+77012345678"},  // already normalised
        {"12345", "12345"},
        {"  12-345 ", "12-345"},         // trimmed, non-digits kept
        {"+7 ", "+7"},                   // the empty field's prefix
        {"97012345678", "97012345678"},  // eleven digits, wrong lead
        {"8 701 234 56 78 9", "8 701 234 56 78 9"},
        {"abc", ""},
        {"٧٠١٢٣٤٥٦٧٨", ""},  // only ASCII digits count
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(normalizeKzPhone(input), expected) << input.toStdString();
    }
}

// Only '+7' followed by exactly ten ASCII digits passes, with nothing before or after. A trailing
// newline, a leading space, inner spaces, a missing '+' or a non-ASCII digit each fail.
TEST(KzPhone, AcceptsOnlyPlusSevenAndTenDigits) {
    const std::pair<QString, bool> cases[] = {
        {"+77012345678", true},      {"+7701234567", false},    {"+770123456789", false},
        {"77012345678", false},      {"+77012345678\n", false}, {" +77012345678", false},
        {"+7 701 234 56 78", false}, {"+7701234567٨", false},   {"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(isKzPhone(text), expected) << text.toStdString();
    }
}

// When the digits, with other signs dropped, are eleven starting with 7, they are grouped as +7
// 701 234 56 78. Everything else is returned untouched, so '87012345678', whose lead is 8, stays
// as typed.
TEST(KzPhone, FormatsElevenDigitsStartingWithSeven) {
    const std::pair<QString, QString> cases[] = {
        {"+77012345678", "+7 701 234 56 78"},
        {"7 (701) 234-56-78", "+7 701 234 56 78"},
        {"87012345678", "87012345678"},  // not normalised: unchanged
        {"+7 ", "+7 "},
        {"", ""},
        {"12345", "12345"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(formatKzPhone(text), expected) << text.toStdString();
    }
}

}  // namespace
}  // namespace orvek
