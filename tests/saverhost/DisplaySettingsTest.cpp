/*
 * Writes display settings to a registry key, reads them back against a list of displays and checks
 * which stored values survive. Values common to all displays sit in the key itself, and those of
 * one display in a numbered subkey together with an identifier computed from that display. On
 * reading, the stored identifier is compared with the one of the display now in that place, and a
 * mismatch resets the values that depend on it. Several tests therefore write with one list of
 * displays and read with another.
 */
#include <gtest/gtest.h>

#include "TestDisplays.h"
#include "screensaver/host/DisplaySettings.h"
#include "tests/support/TempFolder.h"

using namespace screensaver;
using platform::Hive;
using platform::RegistryKey;
using platform::RegStatus;
using saverhost_test::display;

namespace {

// Parent key of the subkeys "Screen 1", "Screen 2" and so on, which hold the values of the single
// displays.
constexpr const char* kKey = "Software\\Tessaly\\Rillmere";

// Members are destroyed in reverse order, so home_ outlives the key; TearDown closes the key
// earlier still.
class DisplaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so tests can use key_ without
        // checking it.
        ASSERT_EQ(RegistryKey::create(Hive::CurrentUser, kKey, key_), RegStatus::Ok);
        displays_ = {display("DP-1", 0, 1920, 1080), display("HDMI-1", 1920, 1280, 1024)};
    }
    void TearDown() override { key_.reset(); }

    // Numbers start at 1, so screens[0] is stored under "Screen 1". A failed open is only recorded
    // as a test failure and the function still returns, so the result can be null.
    std::unique_ptr<RegistryKey> screenKey(int number) {
        std::unique_ptr<RegistryKey> sub;
        EXPECT_EQ(RegistryKey::open(Hive::CurrentUser, std::string(kKey) + "\\Screen " + std::to_string(number),
                                    platform::RegAccess::All, sub),
                  RegStatus::Ok);
        return sub;
    }

    // The identifiers stay empty here because writing takes them from the displays passed along.
    // Width, height, format and leaveBlack differ between the two screens, so a mix-up of their
    // subkeys would show in the round trip.
    DisplaySettings sample() const {
        DisplaySettings settings;
        settings.allScreensSame = true;
        settings.frameRate = 30;
        settings.screens.resize(2);
        settings.screens[0] = {{}, false, true, 1600, 900, 22};
        settings.screens[1] = {{}, true, true, 1024, 768, 23};
        return settings;
    }

    testsupport::TempFolder home_;
    std::unique_ptr<RegistryKey> key_;
    std::vector<platform::DisplayInfo> displays_;
};

TEST_F(DisplaySettingsTest, RoundTripKeepsEveryValueUnderItsNameAndType) {
    ASSERT_EQ(writeDisplaySettings(Hive::CurrentUser, *key_, displays_, sample()), RegStatus::Ok);

    uint32_t same = 0;
    // The raw values are read under literal names because those names and types are the stored
    // format. A round trip alone would still pass if the reader and the writer both changed a
    // name.
    EXPECT_EQ(key_->readDword("AllScreensSame", same), RegStatus::Ok);
    EXPECT_EQ(same, 1u);
    uint32_t rate = 0;
    EXPECT_EQ(key_->readDword("Frame Rate", rate), RegStatus::Ok);
    EXPECT_EQ(rate, 30u);
    auto second = screenKey(2);
    ASSERT_TRUE(second);
    std::vector<uint8_t> id;
    ASSERT_EQ(second->readBinary("Adapter ID", id), RegStatus::Ok);
    AdapterId expectedId = adapterIdentifier(displays_[1]);
    EXPECT_EQ(id, std::vector<uint8_t>(expectedId.begin(), expectedId.end()));
    uint32_t value = 0;
    // Here only the name and the type matter; the numbers themselves are compared after the read
    // below.
    for (const char* name : {"Leave Black", "Disable Hardware", "Width", "Height", "Format"})
        EXPECT_EQ(second->readDword(name, value), RegStatus::Ok) << name;

    DisplaySettings read = readDisplaySettings(Hive::CurrentUser, *key_, displays_);
    DisplaySettings written = sample();
    EXPECT_TRUE(read.allScreensSame);
    EXPECT_EQ(read.frameRate, 30u);
    ASSERT_EQ(read.screens.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.screens[i].adapterId, adapterIdentifier(displays_[i]));
        EXPECT_EQ(read.screens[i].leaveBlack, written.screens[i].leaveBlack);
        EXPECT_EQ(read.screens[i].disableHardware, written.screens[i].disableHardware);
        EXPECT_EQ(read.screens[i].width, written.screens[i].width);
        EXPECT_EQ(read.screens[i].height, written.screens[i].height);
        EXPECT_EQ(read.screens[i].format, written.screens[i].format);
    }
}

TEST_F(DisplaySettingsTest, ValuesChosenForAnotherDisplayAreNotTaken) {
    ASSERT_EQ(writeDisplaySettings(Hive::CurrentUser, *key_, displays_, sample()), RegStatus::Ok);
    // The second monitor was replaced; the first one kept its place and size.
    std::vector<platform::DisplayInfo> now = {displays_[0], display("HDMI-1", 1920, 2560, 1440)};
    // The second display keeps its name but goes from 1280 x 1024 to 2560 x 1440, which is enough
    // to change its identifier. Its mode and hardware choice then fall back to their defaults,
    // while the first screen keeps its 1600.
    DisplaySettings read = readDisplaySettings(Hive::CurrentUser, *key_, now);
    EXPECT_TRUE(read.screens[0].disableHardware);
    EXPECT_EQ(read.screens[0].width, 1600u);
    const ScreenSettings& replaced = read.screens[1];
    EXPECT_TRUE(replaced.leaveBlack) << "Leave Black does not depend on the identifier";
    EXPECT_FALSE(replaced.disableHardware);
    EXPECT_EQ(replaced.width, 0u);
    EXPECT_EQ(replaced.height, 0u);
    EXPECT_EQ(replaced.format, 0u);
}

TEST_F(DisplaySettingsTest, AnAllZeroIdentifierMatchesAnyDisplay) {
    ASSERT_EQ(writeDisplaySettings(Hive::CurrentUser, *key_, displays_, sample()), RegStatus::Ok);
    const uint8_t zero[16] = {};
    // Sixteen zero bytes act as a wildcard, so the stored 1024 is taken even for a display with
    // another name and size.
    screenKey(2)->writeBinary("Adapter ID", zero, sizeof zero);
    screenKey(1)->writeBinary("Adapter ID", zero, 4);  // a malformed identifier names no display
    // The first display is unchanged, so its width of 0 can only come from the four-byte
    // identifier: zeros of the wrong length are no wildcard.
    std::vector<platform::DisplayInfo> now = {displays_[0], display("Other", 0, 800, 600)};
    DisplaySettings read = readDisplaySettings(Hive::CurrentUser, *key_, now);
    EXPECT_EQ(read.screens[1].width, 1024u);
    EXPECT_TRUE(read.screens[1].disableHardware);
    EXPECT_EQ(read.screens[0].width, 0u);
}

TEST_F(DisplaySettingsTest, NothingStoredGivesDefaultsForEachDisplay) {
    // SetUp creates the key but writes no values, so this read has to cope with missing values and
    // missing subkeys. The number of screens follows the list of displays, not what is stored.
    DisplaySettings read = readDisplaySettings(Hive::CurrentUser, *key_, displays_);
    EXPECT_FALSE(read.allScreensSame);
    EXPECT_EQ(read.frameRate, 0u) << "the refresh rate";
    ASSERT_EQ(read.screens.size(), 2u);
    EXPECT_FALSE(read.screens[1].leaveBlack);
    EXPECT_EQ(read.screens[1].width, 0u);
}

TEST_F(DisplaySettingsTest, OnlyAnOfferedFrameRateIsTaken) {
    // A stored rate that is not on offer is dropped rather than rounded to a near one: 45 reads as
    // 0, the same as when nothing is stored.
    const struct { uint32_t stored, read; } cases[] = {{60, 60}, {20, 20}, {0, 0}, {1, 0}, {45, 0}, {1000000, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(key_->writeDword("Frame Rate", c.stored), RegStatus::Ok);
        EXPECT_EQ(readDisplaySettings(Hive::CurrentUser, *key_, displays_).frameRate, c.read) << c.stored;
    }
}

TEST(AdapterIdentifier, DependsOnNameAndGeometry) {
    // The comparisons below change one property at a time: the name, the position, then the width.
    // The last one matters because an identifier of zeros would match any display when read back.
    platform::DisplayInfo a = display("DP-1", 0, 1920, 1080);
    EXPECT_EQ(adapterIdentifier(a), adapterIdentifier(display("DP-1", 0, 1920, 1080)));
    EXPECT_NE(adapterIdentifier(a), adapterIdentifier(display("DP-2", 0, 1920, 1080)));
    EXPECT_NE(adapterIdentifier(a), adapterIdentifier(display("DP-1", 1920, 1920, 1080)));
    EXPECT_NE(adapterIdentifier(a), adapterIdentifier(display("DP-1", 0, 1280, 1080)));
    EXPECT_NE(adapterIdentifier(a), AdapterId{});
}

}  // namespace
