// The host's persisted display settings, under the product key:
//   "AllScreensSame"   REG_DWORD   the first screen's settings apply to every screen
//   "Frame Rate"       REG_DWORD   frames a second (60, 30 or 20); 0 or absent: the refresh rate
//   "Screen %d"        one subkey per display, numbered from 1, holding
//     "Adapter ID"       REG_BINARY  16 bytes naming the display the values were chosen for
//     "Leave Black"      REG_DWORD   the display stays black, no scene on it
//     "Disable Hardware" REG_DWORD   software rendering
//     "Width", "Height"  REG_DWORD   the full-screen mode (0: the desktop's)
//     "Format"           REG_DWORD   its pixel format (platform::ModeFormat numbers, 0: any)
// On reading, "Disable Hardware" to "Format" are taken only when the stored identifier is all
// zero or equals the display's own, so settings chosen for one monitor never reach another.
// A display's identifier is a hash of its name and its desktop geometry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/DisplayBackend.h"
#include "platform/registry/Registry.h"

namespace screensaver {

using AdapterId = std::array<uint8_t, 16>;

AdapterId adapterIdentifier(const platform::DisplayInfo& display);

struct ScreenSettings {
    AdapterId adapterId{};
    bool leaveBlack = false;
    bool disableHardware = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
};

// The frame rates the settings offer, fastest first; 0 (the display's refresh) is the default.
inline constexpr uint32_t kFrameRates[] = {60, 30, 20};

struct DisplaySettings {
    bool allScreensSame = false;
    uint32_t frameRate = 0;               // one of kFrameRates, 0 for the refresh rate
    std::vector<ScreenSettings> screens;  // one per display, in display order

    // What applies to display index (the first screen's when allScreensSame).
    const ScreenSettings& forDisplay(size_t index) const;
};

// Reads the settings of these displays from the key (what is not stored keeps its default;
// each screen's adapterId becomes its display's).
DisplaySettings readDisplaySettings(platform::Hive hive, const platform::RegistryKey& key,
                                    const std::vector<platform::DisplayInfo>& displays);

// Writes every screen of settings under the key, each with its display's identifier.
platform::RegStatus writeDisplaySettings(platform::Hive hive, platform::RegistryKey& key,
                                         const std::vector<platform::DisplayInfo>& displays,
                                         const DisplaySettings& settings);

}  // namespace screensaver
