// The play list as it is handed between subsystems: each path followed by a zero byte, the
// whole ended by one more zero byte (an empty string is no list).
#pragma once

#include <string>
#include <vector>

namespace music {

// The paths of a play list; reading stops at the empty entry or at the end of the text.
std::vector<std::string> SplitPlayList(const std::string& playList);

// The process's own argument vector, read once and kept for the life of the process.
void ProcessArguments(int& argc, char**& argv);

}  // namespace music
