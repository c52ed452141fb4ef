// Reading and replacing a small file as a whole.
//
// replaceWholeFile never leaves a half-written file: it writes a temporary file in the same
// folder (the target's name + "." + six characters), flushes it to disk and renames it over the
// target, so readers see the old file or the new one, never a mix. A replacement killed before
// its rename leaves its temporary file behind; the next replacement of the same target removes
// such files when they are older than its own, and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace coms {

// The outcome of a file operation: the system's error number, 0 on success.
struct FileStatus {
    int error = 0;
    explicit operator bool() const { return error == 0; }
    std::string reason() const;  // the system's text for error, e.g. "Is a directory"
};

// False when the file cannot be opened or read, or is larger than limit bytes.
bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);
// Fails with the step's error when the file could not be written whole; the old file is then
// untouched.
FileStatus replaceWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace coms
