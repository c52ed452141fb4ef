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

// A file, or its first limit bytes.
struct FilePart {
    FilePart(std::string p, uint64_t l = std::numeric_limits<uint64_t>::max()) : path(std::move(p)), limit(l) {}
    std::string path;
    uint64_t limit;
};

// Writes the parts one after the other to to, with mode, replacing any file there.
bool joinFilesInto(std::initializer_list<FilePart> parts, const std::string& to, unsigned mode);

// The size of a program's own bytes: those before the first pack in its file (all of them
// when it carries none). 0 when the file cannot be read.
uint64_t programPartSize(const std::string& path);

}  // namespace setup
