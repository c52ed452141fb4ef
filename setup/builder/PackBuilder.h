// The maker's builders: "pack.dat" from the folder "pack" of the current folder, and a
// self-installing "test.exe" (this program's own bytes, without any payload it carries,
// followed by a pack of the single subfolder beside it, written straight after the program
// bytes, so the payload is written once and no "test.pck" is left or needed). Readers
// search the first 2 MiB for the pack's head and directory, so a program too large for that is
// refused rather than made into an installer that finds no parameters.
#pragma once

#include <string>

namespace setup {

// Empty on success, else what went wrong (nothing to pack, a tree the format cannot hold,
// a file that could not be written).
std::string buildPackDat();
std::string buildSelfInstaller(const char* selfPath = nullptr);

}  // namespace setup
