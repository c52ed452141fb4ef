#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TempHome.h"
#include "alarm/core/SettingsStore.h"
#include "platform/profile/profile.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(Profile, MissingFileOrSectionReadsNothing) {
    TempHome home;
    platform::Profile profile(platform::Profile::defaultPath());
    EXPECT_EQ(profile.path(), home.profilePath());
    std::string value = "untouched";
    EXPECT_FALSE(profile.read("Quillon Dawnbell", "RunBefore", value));
    writeFile(home.profilePath(), "[windows]\nload=\n");
    EXPECT_FALSE(profile.read("Quillon Dawnbell", "RunBefore", value));
    EXPECT_EQ(value, "untouched");
}

TEST(Profile, NamesMatchWithoutCaseAndOtherLinesSurvive) {
    TempHome home;
    writeFile(home.profilePath(), "; kept comment\n[Windows]\nBeep=yes\n\n[quillon dawnbell]\n  SnoozeLength = 9 \n[Other]\nx=1\n");
    platform::Profile profile(home.profilePath());
    std::string value;
    ASSERT_TRUE(profile.read("Quillon Dawnbell", "snoozelength", value));
    EXPECT_EQ(value, "9");

    ASSERT_TRUE(profile.write("QUILLON DAWNBELL", "Snoozelength", "12"));
    ASSERT_TRUE(profile.write("Quillon Dawnbell", "SongPath", "/music/a b.mp3"));
    ASSERT_TRUE(profile.write("New", "k", "v"));
    EXPECT_EQ(fileText(home.profilePath()),
              "; kept comment\n[Windows]\nBeep=yes\n\n[quillon dawnbell]\nSnoozelength=12\nSongPath=/music/a b.mp3\n"
              "[Other]\nx=1\n\n[New]\nk=v\n");
}

TEST(Profile, RefusesLineBreaksAndLeavesNoTemporaryFiles) {
    TempHome home;
    platform::Profile profile(home.profilePath());
    ASSERT_TRUE(profile.write("S", "a", "1"));
    EXPECT_FALSE(profile.write("S", "b", "two\nlines"));
    EXPECT_FALSE(profile.write("S", "c=d", "x"));
    EXPECT_EQ(fileText(home.profilePath()), "[S]\na=1\n");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(home.root() + "/config")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(Profile, CreatesMissingConfigFolder) {
    TempHome home;
    std::filesystem::remove_all(home.root() + "/config");
    platform::Profile profile(platform::Profile::defaultPath());
    ASSERT_TRUE(profile.write("Quillon Dawnbell", "RunBefore", "1"));
    std::string value;
    EXPECT_TRUE(profile.read("quillon dawnbell", "RUNBEFORE", value));
    EXPECT_EQ(value, "1");
}

TEST(SettingsStore, LongValuesReadBackCutTo254) {
    TempHome home;
    dawnbell::SettingsStore store{platform::Profile(home.profilePath())};
    store.WriteSetting("todomsg", std::string(300, 'x'));
    EXPECT_EQ(store.ReadSetting("todomsg"), std::string(254, 'x'));
    EXPECT_EQ(store.ReadSetting("missing"), "");
}

}  // namespace
