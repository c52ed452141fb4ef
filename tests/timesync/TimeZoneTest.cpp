// The zone record from POSIX rules, tzfiles and TZ.
#include "platform/timezone/TimeZone.h"

#include "ZoneOverride.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using platform::TimeZoneInformation;

// Feeds POSIX rule strings, tzfiles and TZ values to the platform's zone code and checks the
// TimeZoneInformation record that results. The rule tests call timeZoneFromPosixRule directly with
// a fixed year, while the LocalZone tests set TZ through ZoneOverride and then call
// GetTimeZoneInformation, so the variable must be in place before the read. Biases are minutes
// added to local time to reach UTC: zones east of Greenwich are negative, and the daylight bias is
// relative to the standard one.
struct RuleCase {
    const char* rule;
    int bias, daylightBias;
    int dstMonth, dstWeek, dstWeekday, dstHour;
    int stdMonth, stdWeek, stdWeekday, stdHour;
};

// The daylight bias is the difference of the two offsets: "<+1030>-10:30<+11>-11" gives -630 for
// standard time and -660 for daylight time, hence -30.
TEST(PosixRule, BecomesBiasAndChangeRules) {
    const RuleCase cases[] = {
        {"EST5EDT,M3.2.0,M11.1.0", 300, -60, 3, 2, 0, 2, 11, 1, 0, 2},
        {"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, 3, 5, 0, 2, 10, 5, 0, 3},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600, -60, 10, 1, 0, 2, 4, 1, 0, 3},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", -630, -30, 10, 1, 0, 2, 4, 1, 0, 2},
        {"NST3:30NDT,M3.2.0,M11.1.0", 210, -60, 3, 2, 0, 2, 11, 1, 0, 2},
        {"EST5EDT", 300, -60, 3, 2, 0, 2, 11, 1, 0, 2},  // the customary rules when none are named
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.rule);
        TimeZoneInformation zone;
        ASSERT_TRUE(platform::timeZoneFromPosixRule(c.rule, 2026, zone));
        EXPECT_EQ(zone.Bias, c.bias);
        EXPECT_EQ(zone.StandardBias, 0);
        EXPECT_EQ(zone.DaylightBias, c.daylightBias);
        // Year 0 marks a yearly rule, in which wDay is a week from 1 to 5 and 5 means the last
        // such weekday of the month.
        EXPECT_EQ(zone.DaylightDate.wYear, 0);
        EXPECT_EQ(zone.DaylightDate.wMonth, c.dstMonth);
        EXPECT_EQ(zone.DaylightDate.wDay, c.dstWeek);
        EXPECT_EQ(zone.DaylightDate.wDayOfWeek, c.dstWeekday);
        // A rule without a time changes at 02:00; "/3" moves it to 3.
        EXPECT_EQ(zone.DaylightDate.wHour, c.dstHour);
        EXPECT_EQ(zone.StandardDate.wMonth, c.stdMonth);
        EXPECT_EQ(zone.StandardDate.wDay, c.stdWeek);
        EXPECT_EQ(zone.StandardDate.wDayOfWeek, c.stdWeekday);
        EXPECT_EQ(zone.StandardDate.wHour, c.stdHour);
    }
}

TEST(PosixRule, ZoneWithoutDaylightTimeHasNoRules) {
    for (const char* rule : {"UTC0", "JST-9", "<-03>3", "IST-5:30"}) {
        SCOPED_TRACE(rule);
        TimeZoneInformation zone;
        ASSERT_TRUE(platform::timeZoneFromPosixRule(rule, 2026, zone));
        // Month 0 is how the record says that the zone has no changes.
        EXPECT_EQ(zone.StandardDate.wMonth, 0);
        EXPECT_EQ(zone.DaylightBias, 0);
    }
    TimeZoneInformation india;
    platform::timeZoneFromPosixRule("IST-5:30", 2026, india);
    EXPECT_EQ(india.Bias, -330);
}

TEST(PosixRule, DayOfYearFormsBecomeDatesOfThatYear) {
    TimeZoneInformation zone;
    // J60 never counts 29 February: it is 1 March in every year; day 59 (0-based) is 29 February
    // in a leap year.
    ASSERT_TRUE(platform::timeZoneFromPosixRule("XST3XDT,J60/0,59", 2024, zone));
    // With a year set, wDay is a day of the month and no longer a week number.
    EXPECT_EQ(zone.DaylightDate.wYear, 2024);
    EXPECT_EQ(zone.DaylightDate.wMonth, 3);
    EXPECT_EQ(zone.DaylightDate.wDay, 1);
    EXPECT_EQ(zone.DaylightDate.wHour, 0);
    EXPECT_EQ(zone.StandardDate.wMonth, 2);
    EXPECT_EQ(zone.StandardDate.wDay, 29);
    EXPECT_EQ(zone.StandardDate.wDayOfWeek, 4);  // 29 February 2024 was a Thursday
}

TEST(PosixRule, MalformedRulesAreRefusedAndLeaveTheZone) {
    const char* bad[] = {"",
                         "E5",
                         "EST",
                         "EST25",
                         "EST5EDT,M13.1.0,M11.1.0",
                         "EST5EDT,M3.6.0,M11.1.0",
                         "EST5EDT,M3.2.7,M11.1.0",
                         "EST5EDT,M3.2.0",
                         "EST5EDT,M3.2.0,M11.1.0junk",
                         "EST5EDT,J0,J365",
                         "EST5EDT,366,1",
                         "<AB>5",
                         "<ABC5",
                         "EST5:60"};
    for (const char* rule : bad) {
        SCOPED_TRACE(rule);
        TimeZoneInformation zone;
        // A value no rule here produces, so a partial write before the refusal would show.
        zone.Bias = 12345;
        EXPECT_FALSE(platform::timeZoneFromPosixRule(rule, 2026, zone));
        EXPECT_EQ(zone.Bias, 12345);
    }
}

TEST(Tzfile, FooterIsTheZoneRule) {
    std::string rule;
    ASSERT_TRUE(platform::readTzfileRule("/usr/share/zoneinfo/Europe/Berlin", rule));
    EXPECT_EQ(rule, "CET-1CEST,M3.5.0,M10.5.0/3");
    // The first path is not a tzfile and the second does not exist; both are refused.
    EXPECT_FALSE(platform::readTzfileRule("/etc/hostname", rule));
    EXPECT_FALSE(platform::readTzfileRule("/nonexistent/zone", rule));
}

class LocalZone : public ::testing::Test {
protected:
    TimeZoneInformation zoneFor(const char* tz, bool expectRead = true) {
        zone_.use(tz);
        TimeZoneInformation zone;
        // EXPECT is used because gtest's ASSERT macros cannot leave a function that returns a
        // value.
        EXPECT_EQ(platform::GetTimeZoneInformation(2026, zone), expectRead) << tz;
        return zone;
    }

private:
    // Lives as long as the fixture, which gtest builds anew for each test, so TZ is restored
    // between tests.
    ZoneOverride zone_;
};

TEST_F(LocalZone, TzNamesAFileOrARule) {
    EXPECT_EQ(zoneFor(":America/New_York").Bias, 300);
    EXPECT_EQ(zoneFor("Australia/Sydney").DaylightDate.wMonth, 10);
    EXPECT_EQ(zoneFor("/usr/share/zoneinfo/Asia/Tokyo").Bias, -540);
    const TimeZoneInformation rule = zoneFor("XST7XDT,M4.1.0,M10.5.0");
    EXPECT_EQ(rule.Bias, 420);
    EXPECT_EQ(rule.DaylightDate.wMonth, 4);
    // An empty TZ means UTC.
    EXPECT_EQ(zoneFor("").Bias, 0);
}

TEST_F(LocalZone, UnreadableZoneFallsBackToTheCurrentOffsetWithoutRules) {
    const TimeZoneInformation zone = zoneFor(":No/Such_Zone", false);
    // The call returns false yet still fills the record, with month 0 for no changes.
    EXPECT_EQ(zone.StandardDate.wMonth, 0);
}

}  // namespace
