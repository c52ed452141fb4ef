// When the alarm rings: jumps of the clock over the alarm minute, the ring time, repeat days
// and an alarm kept over a restart. The clock is set by hand; ticks are driven directly.
#include <QTest>

#include "AlarmFixture.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form5.h"

namespace dawnbell::test {
namespace {

using AlarmTiming = AlarmFixture;
using platform::MediaPlayer;

const int64_t kWednesday = daysFromCivil(2026, 12, 16);
const int64_t kFriday = daysFromCivil(2026, 12, 18);

TEST_F(AlarmTiming, AJumpOverTheAlarmMinuteRingsUpToAnHourLateThenCountsAsMissed) {
    struct Jump {
        const char* what;
        int alarmHour, alarmMinute;
        int64_t armedDay;
        int armedHour, armedMinute;
        int64_t toDay;
        int toHour, toMinute;
        bool rings;
    };
    const Jump jumps[] = {
        {"resume half an hour late", 7, 0, kWednesday, 6, 50, kWednesday, 7, 30, true},
        {"an hour late to the minute", 7, 0, kWednesday, 6, 50, kWednesday, 8, 0, true},
        {"the hour skipped as daylight time starts", 2, 30, kWednesday, 1, 59, kWednesday, 3, 0, true},
        {"resume overnight", 7, 0, kWednesday, 23, 30, kWednesday + 1, 7, 20, true},
        {"clock set forward past the hour", 7, 0, kWednesday, 6, 50, kWednesday, 8, 1, false},
        {"resume the next afternoon", 7, 0, kWednesday, 23, 30, kWednesday + 1, 14, 0, false},
    };
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.what);
        storeLaterRun();
        Form1& main = start();
        clock.setDay(jump.armedDay);
        clock.set(jump.armedHour, jump.armedMinute);
        setAlarm(std::to_string(jump.alarmHour).c_str(), std::to_string(jump.alarmMinute).c_str(), false);
        ASSERT_TRUE(state.AlarmArmed);
        main.Timer2_Timer();
        ASSERT_FALSE(state.AlarmRinging);

        clock.setDay(jump.toDay);
        clock.set(jump.toHour, jump.toMinute, 5);
        main.Timer1_Timer();  // the first tick after the jump
        EXPECT_TRUE(main.Timer2.isActive());
        main.Timer2_Timer();
        EXPECT_EQ(state.AlarmRinging, jump.rings);
        EXPECT_EQ(state.AlarmArmed, jump.rings);
        if (jump.rings) {
            EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);
        } else {
            EXPECT_EQ(main.NoticeLabel->text(),
                      "Missed alarm at " + QString::asprintf("%02d:%02d", jump.alarmHour, jump.alarmMinute));
            EXPECT_TRUE(main.NoticeLabel->isVisibleTo(&main));
            EXPECT_FALSE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
            EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
        }
    }
}

TEST_F(AlarmTiming, RingUntilStoppedRepeatsTheMediaForTheRingTimeThenSaysItWentUnanswered) {
    storeLaterRun(makeTone("short", 1));
    store.WriteSetting("RingMinutes", "1");
    Form1& main = start();
    EXPECT_EQ(state.RingMinutes, 1);
    clock.set(7, 0, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    // More sound than one play of the one-second media, and still playing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.loudSeconds() > 1.6; }, 8000));
    main.Timer2_Timer();
    EXPECT_TRUE(state.AlarmRinging);
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);

    clock.set(7, 1, 1);  // the ring time is over
    main.Timer2_Timer();
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_EQ(main.NoticeLabel->text(), "Alarm at 07:00 rang 1 min unanswered");

    prompter.answers = {Answer::Yes};
    main.close();
    EXPECT_EQ(store.ReadSetting("RingMinutes"), "1");
}

TEST_F(AlarmTiming, AWeekdayAlarmRingsOnFridayAndNextArmsForMonday) {
    storeLaterRun(makeTone("short", 1));
    Form1& main = start();
    clock.setDay(kFriday);
    clock.set(6, 59);
    Form2* dialog = main.showForm2();
    for (int d = 0; d < 5; ++d) dialog->DayBox[d]->setChecked(true);
    setAlarm("7", "00", false);
    EXPECT_EQ(store.ReadSetting("RepeatDays"), "12345");
    EXPECT_EQ(main.TimeUntilAlarmLabel->text(), "0:01");

    clock.set(7, 0);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.MMPlayer.playState() == MediaPlayer::Stopped; }, 8000));
    main.Timer2_Timer();  // the watch sees the end of the media
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_TRUE(state.AlarmArmed);
    EXPECT_EQ(main.alarmMinute(), (kFriday + 3) * 1440 + 7 * 60);
    EXPECT_EQ(main.TimeUntilAlarmLabel->text(), "3d 0:00");
    EXPECT_TRUE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
    EXPECT_TRUE(main.Timer1.isActive());
    EXPECT_EQ(store.ReadSetting("AlarmArmed"), "1");

    clock.setDay(kFriday + 1);  // Saturday's 07:00 passes without a ring
    main.Timer1_Timer();
    main.Timer2_Timer();
    EXPECT_FALSE(state.AlarmRinging);
    clock.setDay(kFriday + 3);
    main.Timer1_Timer();
    main.Timer2_Timer();
    EXPECT_TRUE(state.AlarmRinging);

    Form2* again = main.showForm2();
    for (int d = 0; d < 7; ++d) EXPECT_EQ(again->DayBox[d]->isChecked(), d < 5) << d;
}

TEST_F(AlarmTiming, ARestartKeepsTheArmedAlarmAndItsToDoText) {
    storeLaterRun();
    store.WriteSetting("FailSafe", "True");
    Form1& first = start();
    clock.set(6, 0);
    first.showForm5()->Text1->setPlainText("Take the bins out\nand water the plants");
    first.showForm5()->Command1->click();
    prompter.answers = {Answer::No};  // no test; the clock check runs
    setAlarm("7", "00", false);
    ASSERT_TRUE(state.AlarmArmed);

    prompter.asked.clear();
    Form1& main = start();
    EXPECT_TRUE(prompter.asked.empty());  // no FailSafe question again
    EXPECT_TRUE(state.AlarmArmed);
    EXPECT_TRUE(main.Timer1.isActive());
    EXPECT_TRUE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
    EXPECT_EQ(main.TimeUntilAlarmLabel->text(), "1:00");
    EXPECT_EQ(main.AlarmTimeLabel->text(), "07:00:00 AM");
    EXPECT_EQ(main.ToDoLabel->text(), "To Do Message: \nTake the bins out\nand water the plants");

    clock.set(7, 0);
    main.Timer1_Timer();
    main.Timer2_Timer();
    EXPECT_TRUE(state.AlarmRinging);
    EXPECT_TRUE(prompter.wasAsked("Take the bins out\nand water the plants"));

    // Once rung, it is off for the next start, and the to-do text is forgotten.
    main.MMPlayer.stop();
    main.Timer2_Timer();
    EXPECT_EQ(store.ReadSetting("AlarmArmed"), "0");
    start();
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(state.ToDoSet);
}

// Yesterday's "Missed" is not about today's alarm: the next ring takes the notice away.
TEST_F(AlarmTiming, ADailyAlarmMissedYesterdayRingsTodayWithoutTheOldNotice) {
    storeLaterRun(makeTone("long", 30));
    Form1& main = start();
    clock.set(6, 50);
    Form2* dialog = main.showForm2();
    for (QCheckBox* day : dialog->DayBox) day->setChecked(true);
    setAlarm("7", "00", false);
    clock.set(9, 0);  // resumed too late
    main.Timer1_Timer();
    main.Timer2_Timer();
    ASSERT_EQ(main.NoticeLabel->text(), "Missed alarm at 07:00");
    ASSERT_TRUE(state.AlarmArmed);  // for tomorrow

    clock.setDay(kWednesday + 1);
    clock.set(7, 0);
    main.Timer1_Timer();
    main.Timer2_Timer();
    EXPECT_TRUE(state.AlarmRinging);
    EXPECT_FALSE(main.NoticeLabel->isVisibleTo(&main));
}

// The program was not running at the alarm minute (a restart, the machine switched off): the
// next start rings it up to an hour late, and later reports it missed.
TEST_F(AlarmTiming, AnAlarmWhoseMinutePassedBeforeARestartRingsLateOrIsReportedMissed) {
    for (int restartHour : {7, 8}) {
        SCOPED_TRACE(restartHour);
        storeLaterRun();
        Form1& first = start();
        clock.set(6, 0);
        prompter.answers = {Answer::No};
        setAlarm("7", "00", false);
        ASSERT_TRUE(state.AlarmArmed);
        first.Timer2.stop();  // the program ends here, before the minute

        clock.set(restartHour, 5);
        Form1& main = start();
        main.Timer1_Timer();
        main.Timer2_Timer();
        EXPECT_EQ(state.AlarmRinging, restartHour == 7);
        if (restartHour == 8) {
            EXPECT_EQ(main.NoticeLabel->text(), "Missed alarm at 07:00");
        }
        main.MMPlayer.stop();
        main.Timer2_Timer();
    }
}

}  // namespace
}  // namespace dawnbell::test
