// Login starts left behind: the alarm clock adds an autostart entry at run time, which no
// install log lists. An entry whose program lies in the installation folder being removed can
// only fail at every login, so the uninstaller removes it; any other entry is the user's and
// stays. Neither the folder nor an entry is followed through a link.
#pragma once

#include <string>

namespace setup {

void removeLoginStartsInto(const std::string& autostartFolder, const std::string& installFolder);

}  // namespace setup
