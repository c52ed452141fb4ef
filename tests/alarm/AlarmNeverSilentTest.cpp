// The alarm is heard whatever the media: what the player sent to its output is read back.
#include <QTest>
#include <QToolButton>

#include <cstring>

#include "AlarmFixture.h"

namespace dawnbell::test {
namespace {

using NeverSilent = AlarmFixture;
using platform::MediaPlayer;

struct BadMedia {
    const char* name;
    std::function<std::string()> make;  // the SongPath to store
    const char* why;                    // the start of the notice; empty: the media itself plays
};

TEST_F(NeverSilent, TheAlarmSoundsWhateverTheMedia) {
    const std::vector<BadMedia> cases = {
        {"no media chosen", [] { return std::string(); }, "No media chosen"},
        {"missing file", [this] { return home.path() + "/gone.mp3"; }, "Media not found"},
        {"not audio", [this] { return makeNonAudio("list.mp3"); }, "Media did not play"},
        {"list of missing entries",
         [this] {
             return makePlayList("gone.m3u", {"/nowhere/a.mp3", "b.mp3"});
         },
         "Media did not play"},
        {"list whose first entry is bad",
         [this] {
             return makePlayList("mixed.m3u", {makeNonAudio("notes.mp3"), makeTone("wake", 4)});
         },
         ""},
    };
    for (const BadMedia& media : cases) {
        SCOPED_TRACE(media.name);
        form.reset();  // the last case's player writes no more
        std::remove((home.path() + "/heard.raw").c_str());
        storeLaterRun(media.make());
        Form1& main = start();
        clock.set(7, 0, 1);
        setAlarm("7", "00", false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.loudSeconds() > 0.5; }, 8000));
        EXPECT_TRUE(state.AlarmRinging);
        EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);
        EXPECT_EQ(main.builtInToneRinging(), *media.why != 0);
        EXPECT_EQ(main.NoticeLabel->text().left(static_cast<int>(std::strlen(media.why))), media.why);
        EXPECT_EQ(main.NoticeLabel->isVisibleTo(&main), *media.why != 0);
        // The built-in sound keeps ringing past the point where a silent alarm used to switch
        // itself off, five seconds in.
        if (*media.why) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return heard.seconds() > 6; }, 12000));
        }
        EXPECT_TRUE(state.AlarmRinging);
        EXPECT_TRUE(state.AlarmArmed);
    }
}

TEST_F(NeverSilent, MediaThatHasNotStartedAFewSecondsInGivesWayToTheBuiltInSound) {
    storeLaterRun(makeTone("wake", 10));
    // An output that takes nothing: the media opens and "plays" but is never heard.
    ::setenv("TESSALY_AUDIO_SINK", "valve drop=true ! fakesink", 1);
    Form1& main = start();
    HeardSound output(home.path() + "/heard.raw");  // what opens from now on is heard
    clock.set(7, 0, 1);
    setAlarm("7", "00", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.AlarmRinging; }, 2000));
    EXPECT_FALSE(main.builtInToneRinging());
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.loudSeconds() > 0.3; }, 8000));
    EXPECT_TRUE(main.builtInToneRinging());
    EXPECT_EQ(main.NoticeLabel->text(), "Media did not play: built-in alarm sound");
}

TEST_F(NeverSilent, TheBuiltInSoundSnoozesResumesAndGivesTheChosenMediaBack) {
    storeLaterRun(home.path() + "/gone.mp3");
    Form1& main = start();
    clock.set(7, 0, 1);
    setAlarm("7", "00", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.builtInToneRinging(); }, 2000));
    main.Command5->click();
    EXPECT_TRUE(state.Snoozing);
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Paused);
    main.Command5->click();
    EXPECT_EQ(main.MMPlayer.playState(), MediaPlayer::Playing);

    main.MMPlayerBar->stopButton()->click();  // the user acts: the alarm ends
    main.Timer2_Timer();
    EXPECT_FALSE(state.AlarmArmed);
    EXPECT_FALSE(main.builtInToneRinging());
    EXPECT_EQ(main.MMPlayer.openState(), MediaPlayer::Closed);  // the chosen file is still gone
}

}  // namespace
}  // namespace dawnbell::test
