// Reading the UTC time of day from the page text.
#include "alarm/timesync/TimePage.h"

#include <gtest/gtest.h>

namespace {

TEST(TimePage, TimeBetweenLastCommaAndFirstUtc) {
    struct Case {
        const char* page;
        int seconds;
    };
    const Case cases[] = {
        {"<BR>Dec. 18, 16:39:47 UTC\t\tUniversal Time\n", 16 * 3600 + 39 * 60 + 47},
        {"Fri, Dec. 18, 02:00:00 UTC", 7200},  // the last comma before "UTC" counts
        {",0:05 UTC", 300},                    // seconds may be left out
        {"x,   23:59:59    UTC and later, 01:00:00 UTC", 86399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        int seconds = -1;
        ASSERT_TRUE(dawnbell::readUtcTimeOfDay(c.page, seconds));
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(TimePage, PagesWithoutATimeOfDayFail) {
    const char* pages[] = {
        "",
        "Dec. 18, 16:39:47 utc",                // case matters
        "16:39:47 UTC\nDec. 18, 16:39:47 UTC",  // no comma before the first "UTC"
        "Dec. 18, UTC",                         // nothing between
        "Dec. 18, 16:39:47 GMT UTC",            // more than a time
        "Dec. 18, 24:00:00 UTC",
        "Dec. 18, 12:60 UTC",
        "Dec. 18, 12:5 UTC",
        "Dec. 18, 12 UTC",
        "Dec. 18, -1:00:00 UTC",
        "Dec. 18, 1:00:00:00 UTC",
        "Dec. 18,\t12:00:00 UTC",  // only spaces are trimmed
        "<html>Service Unavailable, try again later UTC</html>",
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        int seconds = 42;
        EXPECT_FALSE(dawnbell::readUtcTimeOfDay(page, seconds));
        EXPECT_EQ(seconds, 42);
    }
}

}  // namespace
