// What can be known before an installation writes anything, so that the likely failures are
// told before there is anything to undo: the installation folder can be made (every existing
// part of its path is a folder, the deepest one lets us create in it) and its file system has
// room for the payload and the uninstaller. Files the payload replaces count as freed.
#pragma once

#include <cstdint>
#include <string>

namespace coms {
class PackFile;
}

namespace setup {

// Empty when the folder (the installation folder, title included) passes; else what is wrong,
// with the path and the system's reason. programBytes: the uninstaller's program part.
std::string preflightProblem(const std::string& folder, const coms::PackFile& pack, uint64_t programBytes);

}  // namespace setup
