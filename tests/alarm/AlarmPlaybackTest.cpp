#include <QTest>

#include "AlarmFixture.h"
#include "alarm/forms/Form2.h"
#include "alarm/forms/Form4.h"
#include "alarm/forms/Form5.h"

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
    EXPECT_TRUE(main.Timer2.isActive());  // the watch follows the ring to its end

    // The alarm minute is over before the media ends: the watch still switches the alarm off.
    clock.set(7, 1, 30);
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

// A logout during a snooze (the session's end reaches Form_Terminate) finds the player faded to
// silence; the profile keeps the user's level, so the next alarm is heard.
TEST_F(AlarmPlayback, TheEndOfTheSessionDuringASnoozeKeepsTheUsersVolume) {
    storeLaterRun(makeTone("long", 30));
    store.WriteSetting("Volume", "2");
    Form1& main = start();
    clock.set(7, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    main.Command5->click();
    ASSERT_TRUE(state.Snoozing);
    ASSERT_EQ(main.MMPlayer.volume(), -10000);

    main.Form_Terminate();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(store.ReadSetting("Volume"), "2");
    EXPECT_EQ(store.ReadSetting("AlarmArmed"), "1");

    Form1& next = start();
    EXPECT_EQ(state.Volume, 2);
    EXPECT_EQ(next.MMPlayer.volume(), -2233);  // level 2, not the silence the fade had reached
}

// Media that ends while Snooze fades it out ends the alarm: no snooze is left to come back with
// the window open and the media playing for an alarm that is off.
TEST_F(AlarmPlayback, MediaEndingDuringTheSnoozeFadeEndsTheAlarm) {
    storeLaterRun(makeTone("short", 1));
    Form1& main = start();
    clock.set(7, 0);
    setAlarm("7", "00", false);
    main.Timer2_Timer();
    ASSERT_TRUE(state.AlarmRinging);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.MMPlayer.position() > 0.7; }, 10000));
    main.Command5->click();  // the fade outlasts what is left of the media
    EXPECT_FALSE(state.Snoozing);
    EXPECT_FALSE(main.Timer3.isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.AlarmArmed; }, 5000));
    EXPECT_FALSE(state.AlarmRinging);
    EXPECT_EQ(main.heightTwips(), 2370);
    EXPECT_EQ(main.MMPlayer.volume(), -53);
    clock.set(7, 6);
    main.Timer3_Timer();
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Stopped);
    EXPECT_EQ(main.heightTwips(), 2370);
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

// Opening "Alarm Setting" to look at the time and leaving it changes nothing: the alarm the
// window shows still rings, with its to-do text, whether the dialog is left by Cancel or Escape.
TEST_F(AlarmPlayback, LeavingTheAlarmDialogKeepsTheArmedAlarmAndItsToDo) {
    storeLaterRun(makeTone("wake", 30));
    Form1& main = start();
    clock.set(6, 58);
    state.ToDoSet = true;
    state.ToDoText = "Take the bins out";
    store.WriteSetting("ToDoText", "Take the bins out");
    setAlarm("7", "00", false);
    ASSERT_TRUE(state.AlarmArmed);
    const std::string armedAt = store.ReadSetting("AlarmAt");
    QTest::qWait(10);  // the dialog Set closed is gone

    for (bool byEscape : {false, true}) {
        Form2* dialog = main.showForm2();
        dialog->Text1->setText("9");
        dialog->Command3->click();  // a new to-do text posted from the dialog, then given up
        Form5* editor = main.showForm5();
        editor->Text1->setPlainText("Something else");
        editor->Command1->click();
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->Command2->click();
        QTest::qWait(10);
        EXPECT_EQ(main.form2(), nullptr) << byEscape;
        EXPECT_TRUE(state.AlarmArmed) << byEscape;
        EXPECT_EQ(store.ReadSetting("AlarmArmed"), "1");
        EXPECT_EQ(store.ReadSetting("AlarmAt"), armedAt);
        EXPECT_EQ(store.ReadSetting("AlarmHour"), "7");
        EXPECT_EQ(state.ToDoText, "Take the bins out");
        EXPECT_EQ(store.ReadSetting("ToDoText"), "Take the bins out");
        EXPECT_EQ(main.AlarmTimeLabel->text(), "07:00:00 AM");
        EXPECT_EQ(main.ToDoLabel->text(), "To Do Message: \nTake the bins out");
    }

    clock.set(7, 0);
    main.Timer2_Timer();
    EXPECT_TRUE(state.AlarmRinging);
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);
    EXPECT_EQ(prompter.asked.back().text, "Take the bins out");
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
