// The settings dialog's entry, which rillmere hands to the saver as its ConfigureDialog.
#pragma once

#include "screensaver/app/ConfigureDialog.h"

namespace screensaver {

// The settings launcher; the host opens its display-settings dialog and writes the display
// settings.
int runSettingsDialog(source::config& settings, ScreenSaverHost& host, uint64_t parentWindow, bool hasParent);

}  // namespace screensaver
