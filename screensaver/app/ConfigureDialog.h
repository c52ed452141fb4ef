// How the saver reaches its settings dialog: the program hands one in, so the saver's library
// needs no dialog of its own; without one, configuration says it is not built in.
#pragma once

#include <cstdint>
#include <functional>

namespace source {
class config;
}

namespace screensaver {

class ScreenSaverHost;

// Runs the settings dialog modally over the parent window (none when hasParent is false),
// editing settings in place and saving them on OK. Answers 0 when the dialog ran, negative
// when it could not be shown.
using ConfigureDialog =
    std::function<int(source::config& settings, ScreenSaverHost& host, uint64_t parentWindow, bool hasParent)>;

}  // namespace screensaver
