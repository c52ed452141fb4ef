/*
 * Clicks through the display settings dialog by way of its widget accessors and checks what
 * reaches the settings behind it. The first test follows a choice the whole way round: dialog,
 * settings struct, registry key, a second struct, and a second dialog that must show the same
 * choice. The second test changes widgets and cancels, so the struct must stay as it was. Both
 * start from the same pair of made-up displays.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "screensaver/dialogs/DisplaySettingsDialog.h"
#include "tests/support/TempFolder.h"

using namespace screensaver;

namespace {

std::vector<platform::DisplayInfo> twoDisplays() {
    platform::DisplayInfo left{
        "DP-1", 0,
        0,      1920,
        1080,   {{1920, 1080, platform::ModeFormat::X8R8G8B8, 60}, {1280, 720, platform::ModeFormat::R5G6B5, 60}}};
    platform::DisplayInfo right{"HDMI-1", 1920, 0, 1280, 1024, {{1280, 1024, platform::ModeFormat::X8R8G8B8, 75}}};
    return {left, right};
}

TEST(DisplaySettingsDialog, ChoicesRoundTripThroughTheRegistry) {
    testsupport::TempFolder folder;
    auto displays = twoDisplays();

    DisplaySettings chosen;
    {
        // The dialog lives in a block of its own, so the checks on the chosen settings run after
        // it is destroyed and can rest only on what accept() left in the struct.
        DisplaySettingsDialog dialog(displays, chosen, nullptr);
        EXPECT_EQ(dialog.modeBox(0)->count(), 3) << "the desktop's own mode and the two offered";
        EXPECT_EQ(dialog.modeBox(0)->currentIndex(), 0);
        EXPECT_EQ(dialog.disableHardwareBox(1)->text(), "Disable Hardware");
        EXPECT_TRUE(dialog.disableHardwareBox(1)->toolTip().contains("software rendering"));
        dialog.leaveBlackBox(1)->setChecked(true);
        dialog.disableHardwareBox(0)->setChecked(true);
        // Entry 0 is the desktop's own mode, so entry 2 is the second mode listed for DP-1: 1280
        // by 720 in R5G6B5.
        dialog.modeBox(0)->setCurrentIndex(2);
        EXPECT_EQ(dialog.frameRateBox()->currentData().toUInt(), 0u) << "the refresh rate by default";
        // The rate is looked up by its value, so the test does not depend on where 30 stands in
        // the box.
        dialog.frameRateBox()->setCurrentIndex(dialog.frameRateBox()->findData(30u));
        dialog.accept();
    }
    ASSERT_EQ(chosen.screens.size(), 2u);
    EXPECT_EQ(chosen.screens[0].width, 1280u);
    EXPECT_EQ(chosen.screens[0].format, static_cast<uint32_t>(platform::ModeFormat::R5G6B5));

    std::unique_ptr<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::create(platform::Hive::CurrentUser, "Software\\Tessaly\\Rillmere", key),
              platform::RegStatus::Ok);
    ASSERT_EQ(writeDisplaySettings(platform::Hive::CurrentUser, *key, displays, chosen), platform::RegStatus::Ok);
    DisplaySettings back = readDisplaySettings(platform::Hive::CurrentUser, *key, displays);
    ASSERT_EQ(back.screens.size(), 2u);
    EXPECT_TRUE(back.screens[1].leaveBlack);
    EXPECT_TRUE(back.screens[0].disableHardware);
    EXPECT_EQ(back.screens[0].height, 720u);
    EXPECT_EQ(back.frameRate, 30u);

    // Reopened over what was read, the dialog shows the stored mode again.
    DisplaySettingsDialog again(displays, back, nullptr);
    EXPECT_EQ(again.modeBox(0)->currentIndex(), 2);
    EXPECT_TRUE(again.leaveBlackBox(1)->isChecked());
    EXPECT_EQ(again.frameRateBox()->currentText(), "30 frames a second");
    again.reject();
}

TEST(DisplaySettingsDialog, AllScreensSameGreysTheOthersAndCancelKeepsTheSettings) {
    auto displays = twoDisplays();
    DisplaySettings settings;
    DisplaySettingsDialog dialog(displays, settings, nullptr);
    dialog.allScreensSameBox()->setChecked(true);
    EXPECT_FALSE(dialog.leaveBlackBox(1)->isEnabled());
    EXPECT_TRUE(dialog.leaveBlackBox(0)->isEnabled());
    dialog.leaveBlackBox(0)->setChecked(true);
    dialog.reject();
    EXPECT_FALSE(settings.allScreensSame);
    EXPECT_FALSE(settings.screens[0].leaveBlack);
}

}  // namespace
