// The maker's builders: "pack.dat" from the folder "pack" of the current folder, and a
// self-installing "test.exe" (this program, whole, followed by a pack of the single subfolder
// beside it, built through "test.pck"). The program must carry no pack of its own: a pack
// behind another one would never be found.
#pragma once

#include <string>

namespace setup {

// Empty on success, else what went wrong (nothing to pack, a tree the format cannot hold,
// a file that could not be written).
std::string buildPackDat();
std::string buildSelfInstaller(const char* selfPath = nullptr);

}  // namespace setup
