// What the target page tells about the chosen folder before anything is written: the space
// the installation takes beside what the folder's file system has free (as the installation's
// own check measures them, setup/install/Preflight.h), and whether the
// product's program is running now (its old version then runs on until it is started again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct InstallState;

// "2.3 MB needed, 41.0 GB free", with a warning when free is short (unknown free: needed only).
std::string spaceText(uint64_t needed, std::optional<uint64_t> free);

// The programs whose running means the product is running: title + ".scr" in the Windows
// folder and title + ".exe" in the installation folder.
std::vector<std::string> productPrograms(const InstallState& state, const std::string& installFolder);

// Whether a process of this user runs one of the programs (by the executable's own path).
bool anyRunning(const std::vector<std::string>& programs);

}  // namespace setup
