// The alarm clock's tests run in a private home: HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point
// into a fresh temporary folder, so parallel test processes never share a profile.
#pragma once

#include <string>

#include "tests/support/TempFolder.h"

namespace alarmtest {

inline constexpr testsupport::Redirect::Mask kProfileHome =
    testsupport::Redirect::Home | testsupport::Redirect::ConfigHome | testsupport::Redirect::CacheHome;

// Where the clock keeps its profile inside such a home.
inline std::string profilePath(const testsupport::TempFolder& home) { return home.configHome() + "/win.ini"; }

}  // namespace alarmtest
