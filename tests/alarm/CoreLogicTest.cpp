/*
 * Checks the alarm clock's core rules on plain values, with no window or running clock: when an
 * alarm next rings, how times and volumes convert, when a snooze ends and how typed or stored text
 * is read. Alarm moments are whole minutes counted from day 0, so day * 1440 + minute of the day
 * names one, while the snooze functions work in seconds of the day and have to cope with midnight.
 * Several functions refuse bad input with a result that tests false, which is what EXPECT_FALSE
 * looks for.
 */
#include <vector>

#include <gtest/gtest.h>

#include "alarm/core/AlarmSchedule.h"
#include "alarm/core/AlarmTimeEntry.h"
#include "alarm/core/Clock.h"
#include "alarm/core/Countdown.h"
#include "alarm/core/SettingText.h"
#include "alarm/core/SnoozeTiming.h"
#include "alarm/core/SystemInfoTool.h"
#include "alarm/core/UsagePing.h"
#include "alarm/core/VolumeScale.h"

namespace {

using namespace dawnbell;

TEST(Countdown, WholeMinutesToTheNextAlarm) {
    struct Case {
        int ah, am, h, m;
        const char* text;
    };
    const Case cases[] = {
        {7, 0, 7, 0, "0:00"},                                                     // the alarm minute itself
        {7, 0, 7, 1, "23:59"},                                                    // one minute past: tomorrow
        {7, 0, 6, 59, "0:01"},                                                    // 06:59:30, seconds ignored
        {0, 0, 23, 59, "0:01"}, {23, 59, 0, 0, "23:59"}, {0, 5, 0, 10, "23:55"},  // borrow with the hours at 0
        {19, 5, 12, 0, "7:05"}, {6, 30, 6, 45, "23:45"},
    };
    for (const Case& c : cases) {
        // Day 20000 merely sets a date. At 00:10 with the alarm at 00:05, today's minute has gone,
        // so 1440 - 5 = 1435 minutes remain, shown as 23:55.
        const int64_t now = 20000 * 1440 + c.h * 60 + c.m;
        EXPECT_EQ(countdownText(timeLeft(now, nextAlarmMinute(now, c.ah, c.am, 0))), c.text)
            << c.ah << ":" << c.am << " at " << c.h << ":" << c.m;
    }
}

TEST(Countdown, ClockTexts) {
    EXPECT_EQ(clockText(7, 0), "07:00 AM");
    EXPECT_EQ(clockText(0, 30), "12:30 AM");
    EXPECT_EQ(clockText(12, 0), "12:00 PM");
    EXPECT_EQ(clockText(19, 5), "07:05 PM");
    EXPECT_EQ(clockTextWithSeconds(19, 5, 0), "07:05:00 PM");
}

TEST(VolumeScale, LevelsMapBothWays) {
    // Indexed by level. Each step roughly halves the distance from 0, so the top levels lie close
    // together and the way back must still tell -12 (level 9) from -6 (level 10).
    const int expected[] = {-10000, -4725, -2233, -1055, -498, -236, -111, -53, -25, -12, -6};
    for (int level = 0; level <= 10; ++level) {
        ASSERT_EQ(playerVolumeForLevel(static_cast<float>(level)), expected[level]) << level;
        EXPECT_EQ(levelForPlayerVolume(expected[level]), level) << level;
    }
    EXPECT_EQ(playerVolumeForLevel(6.5f), -76);
    EXPECT_FALSE(playerVolumeForLevel(-0.1f));
    EXPECT_FALSE(playerVolumeForLevel(10.5f));
    EXPECT_EQ(levelForPlayerVolume(-1), 12);  // louder than the scale reaches
    // The curve does not reach 0, since level 10 is -6 and -1 already reads as 12. Full volume is
    // therefore a case of its own that answers the top level.
    EXPECT_EQ(levelForPlayerVolume(0), 10);   // full volume
    EXPECT_FALSE(levelForPlayerVolume(1));
    EXPECT_FALSE(levelForPlayerVolume(-10001));
}

// Runs a fade without sound or delay: both callbacks of runFade just append to a vector. A second
// run adds to the records of the first.
struct FadeRecord {
    std::vector<float> levels;
    std::vector<float> waits;
    void run(int16_t speed, int16_t volume) {
        runFade(
            speed, volume, [&](float l) { levels.push_back(l); }, [&](float s) { waits.push_back(s); });
    }
};

TEST(VolumeScale, FadeUpAndDownSteps) {
    FadeRecord up;
    up.run(20, 7);
    ASSERT_EQ(up.waits.size(), 61u);
    EXPECT_FLOAT_EQ(up.waits.front(), 0.05f);
    ASSERT_EQ(up.levels.size(), 63u);
    EXPECT_EQ(up.levels.front(), 0.0f);
    EXPECT_EQ(up.levels[1], 1.0f);  // silence jumps to level 1
    // Compared exactly, so a sum of float steps that merely comes near 7 fails; the fade has to
    // finish on the requested volume itself.
    EXPECT_EQ(up.levels.back(), 7.0f);

    FadeRecord down;
    down.run(-20, 7);
    ASSERT_EQ(down.waits.size(), 61u);
    EXPECT_EQ(down.levels.front(), 7.0f);
    EXPECT_EQ(down.levels[1], 6.0f);
    EXPECT_EQ(down.levels.back(), 0.0f);
    // Rounding on the way down must not slip below 0, because the volume mapping refuses such a
    // level.
    for (float level : down.levels) EXPECT_TRUE(playerVolumeForLevel(level)) << level;

    FadeRecord none;
    none.run(0, 7);
    none.run(20, 0);
    EXPECT_TRUE(none.levels.empty());
}

TEST(SnoozeTiming, RunsAcrossMidnight) {
    // This is second 86280. At 00:03:00 the clock reads 180, so 180 - 86280 + 86400 = 300 seconds
    // have passed, and the snooze ends only beyond that.
    double start = 23 * 3600 + 58 * 60;             // 23:58
    EXPECT_FALSE(snoozeOver(start, 3 * 60, 5));     // 00:03:00 is exactly 5 minutes
    EXPECT_TRUE(snoozeOver(start, 3 * 60 + 1, 5));  // the next tick ends it
    EXPECT_FALSE(snoozeOver(start, start + 299, 5));
    EXPECT_DOUBLE_EQ(secondsSince(start, 60), 180);
    EXPECT_TRUE(snoozeOver(0, 546 * 60 + 1, kMaxSnoozeLength));
}

TEST(SettingText, LenientAndStrictReadings) {
    EXPECT_EQ(lenientNumber("19"), 19);
    EXPECT_EQ(lenientNumber("  7abc"), 7);
    EXPECT_EQ(lenientNumber("abc"), 0);
    EXPECT_EQ(lenientNumber(""), 0);
    // Too large a number stops at 32767, the signed 16-bit maximum, instead of wrapping; the
    // strict reading refuses 40000 outright.
    EXPECT_EQ(lenientNumber("99999999999"), 32767);
    EXPECT_DOUBLE_EQ(lenientDecimal("1234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(lenientDecimal("x"), 0);

    EXPECT_EQ(strictInteger(" 7 "), 7);
    EXPECT_EQ(strictInteger("-3"), -3);
    // Halves round to the even neighbour: 7.5 goes up to 8, 6.5 down to 6.
    EXPECT_EQ(strictInteger("7.5"), 8);
    EXPECT_EQ(strictInteger("6.5"), 6);
    EXPECT_FALSE(strictInteger("loud"));
    EXPECT_FALSE(strictInteger("7x"));
    EXPECT_FALSE(strictInteger(""));
    EXPECT_FALSE(strictInteger("40000"));

    EXPECT_EQ(strictBoolean("True"), true);
    EXPECT_EQ(strictBoolean("false"), false);
    EXPECT_EQ(strictBoolean("-1"), true);
    EXPECT_EQ(strictBoolean("0"), false);
    EXPECT_FALSE(strictBoolean("yes"));
}

TEST(AlarmTimeEntry, StoredTimeOpensOnTheTwelveHourClock) {
    AlarmEntry evening = entryForStoredTime(19, 5);
    EXPECT_EQ(evening.hourText, "07");
    EXPECT_EQ(evening.minuteText, "05");
    EXPECT_TRUE(evening.pm);
    AlarmEntry night = entryForStoredTime(0, 30);
    EXPECT_EQ(night.hourText, "12");
    EXPECT_EQ(night.minuteText, "30");
    EXPECT_FALSE(night.pm);
}

TEST(AlarmTimeEntry, BoxesMakeATimeOfDay) {
    struct Case {
        const char* h;
        const char* m;
        bool pm;
        int hour;
        int minute;
    };
    // With pm on, hours below 12 gain 12, so 7 becomes 19 and 0 becomes 12, while 12 stays. With
    // pm off, 12 becomes 0. An hour above 12 is taken as 24-hour time, so 18:45 stands even with
    // pm off.
    const Case good[] = {{"7", "05", true, 19, 5},  {"12", "30", false, 0, 30}, {"12", "0", true, 12, 0},
                         {"07", "00", false, 7, 0}, {"0", "15", true, 12, 15},  {"18", "45", false, 18, 45}};
    for (const Case& c : good) {
        auto t = parseAlarmEntry(c.h, c.m, c.pm);
        ASSERT_TRUE(t) << c.h << ":" << c.m;
        EXPECT_EQ(t->hours, c.hour);
        EXPECT_EQ(t->minutes, c.minute);
    }
    // The -1 has to be refused before 12 is added for pm, or it would pass as 11:00.
    const Case bad[] = {{"ab", "00", false, 0, 0},
                        {"7", "", false, 0, 0},
                        {"24", "00", false, 0, 0},
                        {"7", "60", false, 0, 0},
                        {"-1", "0", true, 0, 0}};
    for (const Case& c : bad) EXPECT_FALSE(parseAlarmEntry(c.h, c.m, c.pm)) << c.h << ":" << c.m;
}

TEST(SystemInfoTool, RegistryFirstThenPath) {
    std::vector<std::string> executables;
    SystemInfoLookup lookup;
    std::optional<std::string> msinfoPath, msinfoFolder;
    // The lambdas capture by reference, so assigning msinfoPath or extending executables further
    // down changes what the next call finds.
    lookup.machineValue = [&](std::string_view key, std::string_view name) -> std::optional<std::string> {
        if (key == "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO" && name == "PATH") return msinfoPath;
        if (key == "SOFTWARE\\Microsoft\\Shared Tools Location" && name == "MSINFO") return msinfoFolder;
        return std::nullopt;
    };
    lookup.isExecutable = [&](const std::string& f) {
        return std::find(executables.begin(), executables.end(), f) != executables.end();
    };
    lookup.searchPath = "relative:/opt/bin:/usr/bin";

    EXPECT_EQ(findSystemInfoTool(lookup), "");
    // The relative folder stands first in the search path and is still passed over; within
    // /usr/bin, hardinfo is preferred to gnome-system-monitor.
    executables = {"relative/hardinfo", "/usr/bin/gnome-system-monitor", "/usr/bin/hardinfo"};
    EXPECT_EQ(findSystemInfoTool(lookup), "/usr/bin/hardinfo");
    msinfoFolder = "/opt/msinfo";
    EXPECT_EQ(findSystemInfoTool(lookup), "/usr/bin/hardinfo");  // folder without the tool
    executables.push_back("/opt/msinfo/MSINFO32.EXE");
    EXPECT_EQ(findSystemInfoTool(lookup), "/opt/msinfo/MSINFO32.EXE");
    // This file is not among the executables and wins all the same: the PATH value is returned as
    // it stands, whereas the folder value counts only if MSINFO32.EXE in it can be run.
    msinfoPath = "/opt/tools/msinfo";
    EXPECT_EQ(findSystemInfoTool(lookup), "/opt/tools/msinfo");
}

TEST(UsagePing, OnlyToANamedPlainHost) {
    EXPECT_EQ(usagePingUrl("", "run"), "");
    EXPECT_EQ(usagePingUrl("stats.example.org", "inst"), "http://stats.example.org/hit?act=inst");
    EXPECT_EQ(usagePingUrl("127.0.0.1:8080", "run"), "http://127.0.0.1:8080/hit?act=run");
    // Pasted into the URL, these would add a path or user part, leave host or port empty, or give
    // a port that is no number (the last ends in the letter o).
    for (const char* bad : {"evil.org/x?", "user@host", "host:", ":80", "a b", "host:8o"})
        EXPECT_EQ(usagePingUrl(bad, "run"), "") << bad;
}

}  // namespace

namespace {

using namespace dawnbell;

TEST(AlarmSchedule, NextRingOnTheTickedDays) {
    // From this Friday, + 1 is Saturday, + 3 Monday and + 7 the next Friday. The weekday checks
    // use ASSERT because the table below rests on them.
    const int64_t friday = daysFromCivil(2026, 12, 18);
    ASSERT_EQ(isoWeekday(friday), 5);
    ASSERT_EQ(isoWeekday(daysFromCivil(1970, 1, 1)), 4);
    const WeekdaySet workdays = parseRepeatDays("12345");
    struct Case {
        int64_t fromDay;
        int h, m;
        WeekdaySet days;
        int64_t ringDay;
    };
    const Case cases[] = {
        {friday, 6, 59, 0, friday},            // once: today, still ahead
        {friday, 7, 0, 0, friday},             // the alarm minute itself
        {friday, 7, 1, 0, friday + 1},         // gone: tomorrow
        {friday, 7, 1, workdays, friday + 3},  // over the weekend to Monday
        {friday + 1, 6, 0, workdays, friday + 3},
        {friday, 7, 1, parseRepeatDays("5"), friday + 7},  // the same weekday next week
    };
    // 420 is 7:00 in minutes, and a day set of 0 means a single alarm. With only Friday ticked,
    // Friday 7:01 needs a search that reaches seven full days ahead.
    for (const Case& c : cases)
        EXPECT_EQ(nextAlarmMinute(c.fromDay * 1440 + c.h * 60 + c.m, 7, 0, c.days), c.ringDay * 1440 + 420)
            << c.fromDay - friday << " " << c.h << ":" << c.m;
}

TEST(AlarmSchedule, LateAlarmsRingForAnHourThenCountAsMissed) {
    EXPECT_EQ(alarmDue(1000, 999), AlarmDue::NotYet);
    EXPECT_EQ(alarmDue(1000, 1000), AlarmDue::Ring);
    EXPECT_EQ(alarmDue(1000, 1060), AlarmDue::Ring);
    EXPECT_EQ(alarmDue(1000, 1061), AlarmDue::Missed);
    EXPECT_EQ(countdownText(timeLeft(0, 3 * 1440 + 7 * 60 + 5)), "3d 7:05");
    EXPECT_EQ(countdownText(timeLeft(0, 23 * 60 + 59)), "23:59");
    EXPECT_EQ(countdownText(timeLeft(10, 5)), "0:00");
    EXPECT_EQ(missedAlarmText(19, 44), "Missed alarm at 19:44");
}

TEST(AlarmSchedule, RepeatDaysAndToDoTextAsStored) {
    EXPECT_EQ(repeatDaysText(parseRepeatDays("5x1 9 3")), "135");
    EXPECT_EQ(repeatDaysText(parseRepeatDays("")), "");
    // The profile refuses values with line breaks, so the text is stored on one line with each
    // break spelled out. The second text holds a real backslash followed by n, which must not come
    // back as a line break.
    for (const char* text : {"two\nlines", "a \\ back\\nslash", "\r\n", ""})
        EXPECT_EQ(splitLines(joinLines(text)), text);
    EXPECT_EQ(joinLines("a\nb"), "a\\nb");
}

}  // namespace
