// Starting the alarm clock at login: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/,
// ~/.config/autostart/ when unset) that runs the program minimised to the tray. The profile
// key StartAtLogin holds the user's choice ("1" or "0"); without it the entry is there while
// an alarm is armed, so an armed alarm survives a logout.
#pragma once

#include <string>

#include "alarm/core/SettingsStore.h"

namespace dawnbell {

// The argument the entry starts the program with.
inline constexpr const char* kStartMinimisedArgument = "--minimised";

std::string loginStartPath();

// Whether the program should start at login, by the stored choice or, without one, by armed.
bool wantsLoginStart(const SettingsStore& store, bool alarmArmed);

// Writes the entry for program (or removes it); false when the file could not be written or removed.
bool setLoginStart(bool on, const std::string& program);

}  // namespace dawnbell
