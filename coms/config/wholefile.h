// Reading and replacing a small file as a whole.
//
// replaceWholeFile never leaves a half-written file: it is platform::replaceFile (a temporary
// file renamed over the target, older leftovers of interrupted replacements swept), with a new
// file readable by all.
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
