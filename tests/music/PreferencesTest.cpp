/*
 * Checks Preferences as its callers see it: the defaults present after construction, string reads
 * into a caller's buffer, names in any case, the registry key and the library folders. The tests
 * also look at PreferenceTable::Instance(), whose entry count shows whether a write replaced a
 * value or added one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MusicTestSupport.h"
#include "music/prefs/PreferenceTable.h"
#include "music/prefs/Preferences.h"
#include "platform/fs/files.h"
#include "platform/registry/Registry.h"

using namespace music;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // Built anew for each test. The constructor has to put the defaults in place, since the tests
    // read them with no further call.
    void SetUp() override {
        musictest::TempDir();
        prefs = std::make_unique<Preferences>();
    }
    std::unique_ptr<Preferences> prefs;
};

TEST_F(PreferencesTest, DefaultsAfterStartUp) {
    int32_t value = 0;
    ASSERT_EQ(prefs->GetPrefInt32("InputBufferSize", &value), kError_Success);
    EXPECT_EQ(value, 64);
    ASSERT_EQ(prefs->GetPrefInt32("PlaylistRepeat", &value), kError_Success);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(prefs->GetPrefInt32("OutputBufferSize", &value), kError_Success);
    EXPECT_EQ(value, 512);
    ASSERT_EQ(prefs->GetPrefInt32("DecoderThreadPriority", &value), kError_Success);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(prefs->GetPrefInt32("Volume", &value), kError_Success);
    EXPECT_EQ(value, 85);
    // Boolean defaults are never stored: the boolean read answers 6, not 31.
    bool flag = true;
    EXPECT_EQ(prefs->GetPrefBoolean("PlaylistShuffle", &flag), kError_PreferencesNotFound);
    EXPECT_EQ(prefs->GetPrefBoolean("UseTitleStreaming", &flag), kError_PreferencesNotFound);

    char text[260];
    // The length works both ways: the buffer's size goes in and the text's length comes out. It is
    // set again before each read, or the next call would take the previous text's length for the
    // buffer's size.
    uint32_t length = sizeof text;
    ASSERT_EQ(prefs->GetPrefString("SaveMusicDirectory", text, &length), kError_Success);
    EXPECT_EQ(std::string(text), platform::currentDirectory() + "/mmp");
    length = sizeof text;
    ASSERT_EQ(prefs->GetPrefString("MainWindowPos", text, &length), kError_Success);
    EXPECT_STREQ(text, "-1,-1");
    length = sizeof text;
    // A text preference without a value has its own error, distinct from the PreferencesNotFound
    // of the booleans above.
    EXPECT_EQ(prefs->GetPrefString("LibraryPath", text, &length), kError_NoPreferenceValue);
}

TEST_F(PreferencesTest, StringReadNeedsRoomForTheZero) {
    char text[8] = "xxxxxxx";
    // "3d.ui" has five characters and needs six bytes with its zero, so 5 is one short. The failed
    // read still empties the text, so the old x's cannot pass for a value.
    uint32_t length = 5;
    EXPECT_EQ(prefs->GetPrefString("UI", text, &length), kError_BufferTooSmall);
    EXPECT_EQ(text[0], 0);
    length = 6;
    ASSERT_EQ(prefs->GetPrefString("UI", text, &length), kError_Success);
    EXPECT_STREQ(text, "3d.ui");
    // On success the length leaves out the zero: 5, though 6 bytes were needed.
    EXPECT_EQ(length, 5u);
    // Missing arguments.
    EXPECT_EQ(prefs->GetPrefString(nullptr, text, &length), kError_InvalidParameter);
    EXPECT_EQ(prefs->GetPrefString("UI", text, nullptr), kError_InvalidParameter);
    length = 4;
    // A null buffer is refused outright, so this call cannot be used to ask how long the text is.
    EXPECT_EQ(prefs->GetPrefString("UI", nullptr, &length), kError_InvalidParameter);
}

TEST_F(PreferencesTest, NamesIgnoreCaseAndWritesReplace) {
    const int before = PreferenceTable::Instance().Count();
    int32_t value = 0;
    ASSERT_EQ(prefs->GetPrefInt32("inputbuffersize", &value), kError_Success);
    EXPECT_EQ(value, 64);
    ASSERT_EQ(prefs->SetPrefInt32("TimeDisplay", 3), kError_Success);
    ASSERT_EQ(prefs->SetPrefInt32("TIMEDISPLAY", 4), kError_Success);
    // Both spellings reach the entry that already existed: two writes, no new entry, and the later
    // value 4 wins.
    EXPECT_EQ(PreferenceTable::Instance().Count(), before);
    ASSERT_EQ(prefs->GetPrefInt32("TimeDisplay", &value), kError_Success);
    EXPECT_EQ(value, 4);
    // SetDefaults keeps what is stored.
    prefs->SetDefaults();
    prefs->GetPrefInt32("TimeDisplay", &value);
    EXPECT_EQ(value, 4);
    prefs->SetPrefInt32("TimeDisplay", 0);
}

TEST_F(PreferencesTest, TheEngineKeyIsCreated) {
    EXPECT_TRUE(prefs->HasKey());
    EXPECT_EQ(prefs->KeyPath(), "SOFTWARE\\Tessaly\\Rillmere\\Mp3player");
    std::unique_ptr<platform::RegistryKey> key;
    // The key is opened with another spelling of its first part than KeyPath() gives; registry key
    // names ignore case.
    EXPECT_EQ(platform::RegistryKey::open(platform::Hive::CurrentUser, "Software\\Tessaly\\Rillmere\\Mp3player",
                                          platform::RegAccess::Read, key),
              platform::RegStatus::Ok);
}

TEST_F(PreferencesTest, LibraryFolders) {
    char text[260];
    uint32_t length = sizeof text;
    // The first call answers true on success, while the next one returns an error code. Only one
    // folder is listed here, so the second call ends the walk and empties the text.
    EXPECT_TRUE(prefs->GetFirstLibDir(text, &length));
    EXPECT_EQ(std::string(text), platform::currentDirectory());
    length = sizeof text;
    EXPECT_EQ(prefs->GetNextLibDir(text, &length), kError_NoMoreLibDirs);
    EXPECT_EQ(text[0], 0);
}

}  // namespace
