#include <gtest/gtest.h>

#include <string>

#include "ProfileHome.h"
#include "alarm/core/StartupSettings.h"

namespace {

using namespace dawnbell;

TEST(StartupSettings, FirstRunWritesItsKeysInOrder) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    ASSERT_TRUE(isFirstRun(store));
    AlarmState state;
    applyFirstRunDefaults(store, state);
    EXPECT_EQ(
        testsupport::readFile(alarmtest::profilePath(home)),
        "[Quillon Dawnbell]\nAlarmHour=7\nAlarmMinute=0\nVolume=7\nFadeSpeed=20\nFailSafe=True\nSnoozeLength=5\nRunBefore=1\nRingMinutes=10\n");
    EXPECT_EQ(state.AlarmHour, 7);
    EXPECT_EQ(state.Volume, 7);
    EXPECT_TRUE(state.FailSafe);
    EXPECT_EQ(state.RingMinutes, 10);
    EXPECT_FALSE(isFirstRun(store));
    LaterRunSettings later = readLaterRun(store);
    EXPECT_EQ(later.volume, 7);
    EXPECT_EQ(later.fadeSpeed, 20);
    EXPECT_EQ(later.snoozeLength, 5);
    EXPECT_EQ(later.failSafe, true);
    EXPECT_EQ(later.ringMinutes, 10);
    EXPECT_TRUE(later.problems.empty());
}

TEST(StartupSettings, AProfileWithoutARingTimeRingsTenMinutesAndAStoredOneIsKept) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    store.WriteSetting("RunBefore", "1");
    EXPECT_EQ(readLaterRun(store).ringMinutes, 10);
    for (const char* stored : {"0", "3", "240"}) {
        store.WriteSetting("RingMinutes", stored);
        EXPECT_EQ(readLaterRun(store).ringMinutes, std::stoi(stored)) << stored;
    }
}

TEST(StartupSettings, RunBeforeZeroOrTextIsAFirstRun) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    store.WriteSetting("RunBefore", "0");
    EXPECT_TRUE(isFirstRun(store));
    store.WriteSetting("RunBefore", "yes");
    EXPECT_TRUE(isFirstRun(store));
    // 2 also counts as run before, so the test is for a non-zero number and not for exactly 1.
    store.WriteSetting("RunBefore", "2");
    EXPECT_FALSE(isFirstRun(store));
}

TEST(StartupSettings, LaterRunDefaultsAndRefusals) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    store.WriteSetting("AlarmHour", "19x");
    store.WriteSetting("AlarmMinute", "five");
    store.WriteSetting("FadeSpeed", "0");
    store.WriteSetting("Snoozelength", "0");  // the exit's spelling
    store.WriteSetting("SongPath", "/home/u/My.Music/wake.mp3");
    LaterRunSettings s = readLaterRun(store);
    EXPECT_EQ(s.alarmHour, 19);
    EXPECT_EQ(s.alarmMinute, 0);
    EXPECT_FALSE(s.volume);  // missing: the player keeps its volume
    EXPECT_EQ(s.fadeSpeed, 20);
    EXPECT_EQ(s.snoozeLength, 5);
    EXPECT_FALSE(s.failSafe);
    EXPECT_EQ(s.songPath, "/home/u/My.Music/wake.mp3");
    EXPECT_TRUE(s.fileInfoEnabled);  // the "." in the folder name does not count

    store.WriteSetting("Volume", "loud");
    store.WriteSetting("SnoozeLength", "600");
    store.WriteSetting("FailSafe", "maybe");
    store.WriteSetting("FadeSpeed", "2e");
    store.WriteSetting("SongPath", "/home/u/alarm");
    s = readLaterRun(store);
    EXPECT_EQ(s.volume, kDefaultVolume);
    EXPECT_EQ(s.snoozeLength, kDefaultSnoozeLength);
    EXPECT_EQ(s.failSafe, true);
    EXPECT_EQ(s.fadeSpeed, kDefaultFadeSpeed);
    EXPECT_EQ(s.songPath, "");
    EXPECT_EQ(s.problems.size(), 4u);
}

TEST(StartupSettings, TagInfoIsOfferedForFilesNamedMp3) {
    const std::pair<const char*, bool> cases[] = {
        {"/music/wake.mp3", true},      {"/music/Mozart feat. Another - Song.mp3", true},
        {"/music/WAKE.MP3", true},      {"/music.mp3/wake.ogg", false},
        {"/music/wake.mp3.txt", false}, {"/music/wake.mp", false},
        {"/music/mp3", false},
    };
    for (const auto& [path, mp3] : cases) EXPECT_EQ(isMp3File(path), mp3) << path;
}

}  // namespace
