// Checking the payload before anything is written: its root must bear the product's title (the
// tree is made as the installation folder), its directory must be whole (every link inside the
// table, no loop, no unsafe name) and every file's bytes must lie in the file. Checksums are
// checked while each file is copied, so the payload is read once.
#pragma once

#include <string>

namespace coms {
class PackFile;
}

namespace setup {

// Empty when the open pack may be installed as title; otherwise what is wrong.
std::string payloadProblem(const coms::PackFile& pack, const std::string& title);

}  // namespace setup
