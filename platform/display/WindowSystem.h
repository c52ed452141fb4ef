// Whether a program may start its GUI toolkit here. Qt ends the process with an abort when
// it finds no window system, so the programs ask first and fail with one line instead.
//
// A platform the caller chose through QT_QPA_PLATFORM (offscreen, in tests) or a Wayland
// session is taken as it is; otherwise the X display in DISPLAY must open.
#pragma once

#include <string>

namespace platform {

// The words every program of the suite fails with, after its own name.
inline constexpr const char* kNoDisplayNamed = "No display is available (DISPLAY is not set).";
inline constexpr const char* kDisplayNotOpened = "No display is available (the display cannot be opened).";

// Whether the environment variable is set to something (an empty one names nothing).
bool environmentNames(const char* variable);

// False with `why` set (one sentence, in the words the screen saver uses for its own modes)
// when no window system can be reached.
bool windowSystemReachable(std::string& why);

}  // namespace platform
