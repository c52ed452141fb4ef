/*
 * Takes the main window through countdown, ringing, snooze, cancel and the FailSafe test, checking
 * the shared alarm state against the player, timers and labels. Each test stores its profile
 * before start(), then sets the manual clock and arms the alarm through the dialog. Some steps
 * wait in the event loop for real timers and sound; others call the timer handlers directly, so
 * that the hand-set clock alone decides the outcome.
 */
#include <QTest>

#include "AlarmFixture.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form4.h"

namespace dawnbell::test {
namespace {

using AlarmPlayback = AlarmFixture;
using platform::MediaPlayer;

TEST_F(AlarmPlayback, CountdownCountsWholeMinutesAndWatchesTheLastHour) {
    storeLaterRun();
    Form1& main = start();
    clock.set(6, 59, 30);
    setAlarm("7", "00", false);
    EXPECT_TRUE(state.AlarmArmed);
    // Seconds are left out of the count: 06:59:30 is minute 419 of the day and 07:00 is minute
    // 420, which gives 0:01 although only 30 seconds remain.
    EXPECT_EQ(main.TimeUntilAlarmLabel->text(), "0:01");
    EXPECT_TRUE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
    EXPECT_EQ(main.AlarmTimeLabel->text(), "07:00:00 AM");
    EXPECT_TRUE(main.Timer1.isActive());
    EXPECT_TRUE(main.Timer2.isActive());

    clock.set(7, 1);
    main.UpdateCountdown();
    // One minute past the alarm, the count runs to the next day's 07:00: 1440 - 1 = 1439 minutes,
    // or 23:59.
    EXPECT_EQ(main.TimeUntilAlarmLabel->text(), "23:59");
}

TEST_F(AlarmPlayback, AnAlarmPlaysItsMediaToTheEndAndSwitchesItselfOff) {
    storeLaterRun(makeTone("wake", 1.5));
    Form1& main = start();
    // Set after start(), which replaces the whole state with a fresh one.
    state.ToDoSet = true;
    state.ToDoText = "Take the bins out";
    clock.set(7, 0, 1);
    setAlarm("7", "00", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.AlarmRinging; }, 5000));
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);
    EXPECT_EQ(main.MMPlayer.volume(), -53);
    EXPECT_FALSE(main.MMPlayer.mute());
    EXPECT_EQ(main.heightTwips(), 2840);
    EXPECT_TRUE(prompter.wasAsked("Take the bins out"));
    EXPECT_EQ(prompter.asked.back().title, "Dawnbell Message");
    EXPECT_FALSE(main.Timer2.isActive());

    // The alarm minute is over before the media ends: the watch still switches the alarm off.
    clock.set(7, 1, 30);
    // The output file is written in real time, so the 1.5-second tone needs at least that long; 15
    // seconds is only the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.AlarmArmed; }, 15000));
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_FALSE(state.ToDoSet);
    EXPECT_FALSE(main.Timer1.isActive());
    EXPECT_FALSE(main.Timer2.isActive());
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_EQ(main.heightTwips(), 2370);
    EXPECT_FALSE(main.TimeUntilAlarmLabel->isVisibleTo(&main));
    EXPECT_FALSE(main.AlarmTimeLabel->isVisibleTo(&main));
}

TEST_F(AlarmPlayback, SnoozeFromBeforeMidnightResumesAfterIt) {
    storeLaterRun(makeTone("long", 30));
    // These replace the 07:00 that storeLaterRun() wrote, so they must follow it and come before
    // start().
    store.WriteSetting("AlarmHour", "23");
    store.WriteSetting("AlarmMinute", "58");
    Form1& main = start();
    clock.set(23, 58, 0);
    setAlarm("11", "58", true);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    ASSERT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);

    main.Command5->click();
    EXPECT_TRUE(state.Snoozing);
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Paused);
    EXPECT_EQ(main.MMPlayer.volume(), -10000);  // faded to silence
    EXPECT_EQ(main.heightTwips(), 2370);
    EXPECT_TRUE(main.Timer3.isActive());

    // Only the time of day is set, so the clock falls from 86280 seconds to 180 on the same date.
    // Across midnight that is 86400 + 180 - 86280 = 300 seconds, the stored five minutes, and the
    // snooze ends only once they are exceeded.
    clock.set(0, 3, 0);  // exactly five minutes: not yet
    main.Timer3_Timer();
    EXPECT_TRUE(state.Snoozing);
    clock.set(0, 3, 1);
    main.Timer3_Timer();
    EXPECT_FALSE(state.Snoozing);
    EXPECT_FALSE(main.Timer3.isActive());
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);
    EXPECT_EQ(main.MMPlayer.volume(), -53);  // faded back up to the preset
    EXPECT_EQ(main.heightTwips(), 2840);

    // Stopping from the player's own bar during a snooze ends it without resuming.
    main.Command5->click();
    ASSERT_TRUE(state.Snoozing);
    main.MMPlayer.stop();
    // Checked with no tick in between: the stop itself has to end the snooze. The Timer3 call that
    // follows shows that a late tick does not start the player again.
    EXPECT_FALSE(state.Snoozing);
    main.Timer3_Timer();
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_FALSE(main.Timer3.isActive());
    main.Timer2_Timer();  // the minute watch sees the stopped player
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(state.AlarmRinging);
}

TEST_F(AlarmPlayback, SnoozeWithNothingPlayingOnlyResetsTheVolume) {
    storeLaterRun();
    Form1& main = start();
    // Starts from the silent level a snooze fade leaves behind, so the check below can tell that
    // the click restored the preset.
    main.MMPlayer.setVolume(-10000);
    main.Command5->click();
    EXPECT_FALSE(state.Snoozing);
    EXPECT_FALSE(main.Timer3.isActive());
    EXPECT_EQ(main.MMPlayer.volume(), -53);
}

TEST_F(AlarmPlayback, CancelLeavesTheCountdownRunningButTheAlarmSilent) {
    storeLaterRun(makeTone("wake", 1));
    Form1& main = start();
    clock.set(6, 59);
    state.ToDoSet = true;
    setAlarm("7", "00", false);
    ASSERT_TRUE(state.AlarmArmed);
    Form2* dialog = main.showForm2();
    dialog->Command2->click();
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(state.ToDoSet);
    EXPECT_EQ(main.ToDoLabel->text(), "To Do Message: \n");
    EXPECT_TRUE(main.Timer1.isActive());
    EXPECT_TRUE(main.TimeUntilAlarmLabel->isVisibleTo(&main));

    // Both handlers are called by hand at the alarm minute, so the silence comes from the
    // cancelled alarm and not from a timer that had no chance to fire.
    clock.set(7, 0);
    main.Timer1_Timer();
    main.Timer2_Timer();
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_FALSE(main.Timer2.isActive());
}

TEST_F(AlarmPlayback, FailSafeTestsTheMediaThenChecksTheClock) {
    // Eight seconds outlast the five-second preview, so the player found stopped at the end did
    // not simply run out of media.
    storeLaterRun(makeTone("wake", 8));
    store.WriteSetting("FailSafe", "True");
    Form1& main = start();
    clock.set(6, 0);

    prompter.answers = {Answer::No};  // no test: the clock check still runs
    setAlarm("7", "00", false);
    EXPECT_TRUE(state.AlarmArmed);
    ASSERT_EQ(clockChecks.size(), 1u);
    EXPECT_FALSE(clockChecks[0].second);
    EXPECT_TRUE(prompter.wasAsked("Would you like to test the alarm? A test will perview the first 5 seconds"));

    QTest::qWait(10);  // the closed dialog goes
    // Clears what the first round left, or the checks after the second would see its armed alarm
    // and its questions.
    state.AlarmArmed = false;
    prompter.asked.clear();
    prompter.answers = {Answer::Yes, Answer::No};  // test it, and it was not right
    std::vector<bool> setEnabledWhileAsking;
    // Runs as each box opens, while setAlarm() is still inside the click. The three expected
    // entries are the offer to test, the question about the result and the advice to change
    // settings; a box opened without the dialog would add none.
    prompter.onAsk = [&] {
        if (main.form2()) setEnabledWhileAsking.push_back(main.form2()->Command1->isEnabled());
    };
    setAlarm("8", "00", false);
    // The hook refers to a local vector, while the prompter belongs to the fixture and outlives
    // it.
    prompter.onAsk = nullptr;
    EXPECT_EQ(setEnabledWhileAsking, std::vector<bool>(3, false));  // no second Set during the test
    EXPECT_TRUE(prompter.wasAsked("Was the media and volume appropriate?"));
    EXPECT_TRUE(prompter.wasAsked("Change your volume settings or media selection"));
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_EQ(main.MMPlayer.volume(), -53);
    EXPECT_FALSE(state.AlarmArmed);
    // The 7 comes from the first round; the rejected test must not store the 8.
    EXPECT_EQ(store.ReadSetting("AlarmHour"), "7");  // nothing set
    ASSERT_NE(main.form4(), nullptr);
    EXPECT_TRUE(main.form4()->isVisible());
    EXPECT_EQ(clockChecks.size(), 1u);
}

}  // namespace
}  // namespace dawnbell::test
