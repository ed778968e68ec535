/*
 * Checks, case by case, three values a ClientProfile derives from its phone, first name, last name
 * and company: the full name, whether it is ready and whether it is non-empty. The table shows
 * that fields are trimmed and that the full name joins first and last name. In the table only rows
 * with all four fields non-blank count as ready, and any one non-blank field makes the profile
 * non-empty.
 */
#include "profile/client_profile.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(ClientProfile, DerivedValues) {
    struct Case {
        ClientProfile profile;
        QString fullName;
        bool ready;
        bool nonEmpty;
    };
    const Case cases[] = {
        {{}, "", false, false},
        {{"", "Айгерим", "", ""}, "Айгерим", false, true},
        {{"", "", " Ли ", ""}, "Ли", false, true},
        {{" ", "  ", "\t", " "}, "", false, false},
        {{"", "", "", "ТОО Орвек"}, "", false, true},
        {{"+7", "", "", ""}, "", false, true},
        {{"+77012345678", "Айгерим", "Ли", "ТОО Орвек"}, "Айгерим Ли", true, true},
        {{"+77012345678", "Айгерим", "Ли", "  "}, "Айгерим Ли", false, true},
    };
    for (const Case& c : cases) {
        // Joins the four fields with '|' so that a failing expectation names the row it came from.
        SCOPED_TRACE((c.profile.phone + '|' + c.profile.firstName + '|' + c.profile.lastName + '|' +
                      c.profile.company)
                         .toStdString());
        EXPECT_EQ(c.profile.fullName(), c.fullName);
        EXPECT_EQ(c.profile.isReady(), c.ready);
        EXPECT_EQ(c.profile.isNonEmpty(), c.nonEmpty);
    }
}

}  // namespace
}  // namespace orvek
