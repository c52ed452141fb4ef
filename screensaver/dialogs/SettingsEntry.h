// The settings dialog's entry, which rillmere hands to the saver as its ConfigureDialog.
#pragma once

#include <cstdint>

namespace source {
class config;
}

namespace screensaver {

class ScreenSaverHost;

// The settings launcher over the parent window; the host opens its display-settings dialog and
// writes the display settings. Answers 0 when the dialog ran, negative when it could not be
// shown.
int runSettingsDialog(source::config& settings, ScreenSaverHost& host, uint64_t parentWindow, bool hasParent);

}  // namespace screensaver
