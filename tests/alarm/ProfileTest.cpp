/*
 * Tests reading and writing the ini-style profile file and the settings store on top of it,
 * against real files in a private temporary home. The temporary folder comes first in each test,
 * because defaultPath depends on the environment it redirects. Whole-file comparisons show that a
 * write touches nothing but its own key.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "ProfileHome.h"
#include "alarm/core/SettingsStore.h"
#include "platform/profile/profile.h"

namespace {

TEST(Profile, MissingFileOrSectionReadsNothing) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    platform::Profile profile(platform::Profile::defaultPath());
    EXPECT_EQ(profile.path(), alarmtest::profilePath(home));
    std::string value = "untouched";
    EXPECT_FALSE(profile.read("Quillon Dawnbell", "RunBefore", value));
    // The file appears after the Profile was constructed. A read must cope with a missing file as
    // well as with one that lacks the section, and leave value alone both times.
    testsupport::writeFile(alarmtest::profilePath(home), "[windows]\nload=\n");
    EXPECT_FALSE(profile.read("Quillon Dawnbell", "RunBefore", value));
    EXPECT_EQ(value, "untouched");
}

TEST(Profile, NamesMatchWithoutCaseAndOtherLinesSurvive) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    testsupport::writeFile(
        alarmtest::profilePath(home),
        "; kept comment\n[Windows]\nBeep=yes\n\n[quillon dawnbell]\n  SnoozeLength = 9 \n[Other]\nx=1\n");
    platform::Profile profile(alarmtest::profilePath(home));
    std::string value;
    ASSERT_TRUE(profile.read("Quillon Dawnbell", "snoozelength", value));
    EXPECT_EQ(value, "9");

    // The matching line is replaced in place, taking the caller's spelling of the key and losing
    // its odd spacing, while the section header stays as it was. A new key goes to the end of its
    // section, a new section to the end of the file after a blank line.
    ASSERT_TRUE(profile.write("QUILLON DAWNBELL", "Snoozelength", "12"));
    ASSERT_TRUE(profile.write("Quillon Dawnbell", "SongPath", "/music/a b.mp3"));
    ASSERT_TRUE(profile.write("New", "k", "v"));
    EXPECT_EQ(testsupport::readFile(alarmtest::profilePath(home)),
              "; kept comment\n[Windows]\nBeep=yes\n\n[quillon dawnbell]\nSnoozelength=12\nSongPath=/music/a b.mp3\n"
              "[Other]\nx=1\n\n[New]\nk=v\n");
}

TEST(Profile, RefusesLineBreaksAndLeavesNoTemporaryFiles) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    platform::Profile profile(alarmtest::profilePath(home));
    ASSERT_TRUE(profile.write("S", "a", "1"));
    // A line break would split the value over two lines, and an equals sign in the key would be
    // read back as the start of the value.
    EXPECT_FALSE(profile.write("S", "b", "two\nlines"));
    EXPECT_FALSE(profile.write("S", "c=d", "x"));
    EXPECT_EQ(testsupport::readFile(alarmtest::profilePath(home)), "[S]\na=1\n");
    int entries = 0;
    // Only the profile itself may remain in the folder, so any helper file used while writing has
    // to be gone.
    for (auto& e : std::filesystem::directory_iterator(home.path() + "/config")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(Profile, CreatesMissingConfigFolder) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    // Redirecting the home already creates the folder, so it is removed to make the write create
    // it again.
    std::filesystem::remove_all(home.path() + "/config");
    platform::Profile profile(platform::Profile::defaultPath());
    ASSERT_TRUE(profile.write("Quillon Dawnbell", "RunBefore", "1"));
    std::string value;
    EXPECT_TRUE(profile.read("quillon dawnbell", "RUNBEFORE", value));
    EXPECT_EQ(value, "1");
}

TEST(SettingsStore, LongValuesReadBackCutTo254) {
    testsupport::TempFolder home{alarmtest::kProfileHome};
    dawnbell::SettingsStore store{platform::Profile(alarmtest::profilePath(home))};
    store.WriteSetting("todomsg", std::string(300, 'x'));
    EXPECT_EQ(store.ReadSetting("todomsg"), std::string(254, 'x'));
    EXPECT_EQ(store.ReadSetting("missing"), "");
}

}  // namespace
