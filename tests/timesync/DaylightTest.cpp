// The daylight decision by whole days and the resulting bias.
#include "alarm/timesync/Daylight.h"

#include <gtest/gtest.h>

namespace {

platform::TimeZoneInformation zone(const char* rule)
{
    platform::TimeZoneInformation z;
    EXPECT_TRUE(platform::timeZoneFromPosixRule(rule, 2026, z)) << rule;
    return z;
}

TEST(ChangeDay, OccurrenceOfWeekdayAndLastOne)
{
    const auto us = zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(dawnbell::changeDayOfMonth(us.DaylightDate, 2026), 8);    // second Sunday of March
    EXPECT_EQ(dawnbell::changeDayOfMonth(us.StandardDate, 2026), 1);    // first Sunday of November
    const auto eu = zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(dawnbell::changeDayOfMonth(eu.DaylightDate, 2026), 29);   // last Sunday of March
    EXPECT_EQ(dawnbell::changeDayOfMonth(eu.StandardDate, 2026), 25);
    // "Fifth" Friday of February 2026 does not exist: the last one (27th) counts.
    platform::SystemTime fifthFriday{0, 2, 5, 5};
    EXPECT_EQ(dawnbell::changeDayOfMonth(fifthFriday, 2026), 27);
    platform::SystemTime fixed{2026, 4, 0, 17};
    EXPECT_EQ(dawnbell::changeDayOfMonth(fixed, 2026), 17);
}

TEST(Daylight, WholeDaysAroundTheChanges)
{
    struct Case {
        const char* rule;
        int month, day;
        bool daylight;
    };
    const Case cases[] = {
        // Northern rule: from the change day (inclusive) to the change back (exclusive).
        {"EST5EDT,M3.2.0,M11.1.0", 3, 7, false},
        {"EST5EDT,M3.2.0,M11.1.0", 3, 8, true},     // change day to daylight time: all day
        {"EST5EDT,M3.2.0,M11.1.0", 7, 1, true},
        {"EST5EDT,M3.2.0,M11.1.0", 10, 31, true},
        {"EST5EDT,M3.2.0,M11.1.0", 11, 1, false},   // change day back: standard all day
        {"EST5EDT,M3.2.0,M11.1.0", 12, 18, false},
        // Southern rule: on and after the daylight change or before the change back.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 1, 15, true},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 4, 4, true},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 4, 5, false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 7, 1, false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10, 3, false},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 10, 4, true},
        {"JST-9", 7, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.month << "/" << c.day);
        EXPECT_EQ(dawnbell::daylightTimeApplies(zone(c.rule), 2026, c.month, c.day), c.daylight);
    }
}

TEST(Daylight, BiasAddsTheBiasOfTheSeason)
{
    auto noRules = zone("EST5");
    noRules.StandardBias = 15;   // only the standard bias applies without change rules
    noRules.DaylightBias = -60;
    EXPECT_EQ(dawnbell::localBiasMinutes(noRules, 2026, 7, 1), 315);
    const auto us = zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(dawnbell::localBiasMinutes(us, 2026, 7, 1), 240);
    EXPECT_EQ(dawnbell::localBiasMinutes(us, 2026, 1, 1), 300);
}

} // namespace
