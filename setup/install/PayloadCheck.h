// Checking the payload before anything is written: every file entry's bytes must lie in the
// file and sum to its checksum, so a truncated or damaged installer installs nothing.
#pragma once

#include <string>

namespace coms {
class PackFile;
}

namespace setup {

// Empty when the open pack is whole; otherwise what is wrong, naming the first bad entry.
std::string payloadProblem(const coms::PackFile& pack);

}  // namespace setup
