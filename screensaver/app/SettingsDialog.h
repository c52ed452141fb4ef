// The settings dialog's entry, implemented by the dialog's library (target screensaver_dialogs),
// which rillmere links when it is part of the build.
#pragma once

#include <cstdint>

namespace source {
class config;
}

namespace screensaver {

class ScreenSaverHost;

// Runs the settings dialog modally over the parent window (none when hasParent is false),
// editing settings in place and saving them on OK; the host opens its display-settings
// dialog and writes the display settings. Answers 0 when the dialog ran, negative when it
// could not be shown.
int runSettingsDialog(source::config& settings, ScreenSaverHost& host, uint64_t parentWindow, bool hasParent);

}  // namespace screensaver
