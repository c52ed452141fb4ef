// Copying program files for the installer: the uninstaller's program part, the hand-over copy
// and the builder's self-installer. Copies go through one 256 KiB buffer, and a finished file
// appears under its name only when it was written whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace setup {

// Appends at most limit bytes of the file from to the open descriptor out (the whole file by
// default). False on any read or write error, or when the file holds fewer than a given limit.
bool appendFileTo(const std::string& from, int out, uint64_t limit = std::numeric_limits<uint64_t>::max());

// Writes the files one after the other to to, executable, replacing any file there.
bool joinFilesInto(std::initializer_list<std::string> parts, const std::string& to, unsigned mode);

}  // namespace setup
