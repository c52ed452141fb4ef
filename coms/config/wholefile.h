// Reading and replacing a small file as a whole.
//
// replaceWholeFile never leaves a half-written file: it writes a temporary file in the same
// folder, flushes it to disk and renames it over the target, so readers see the old file or
// the new one, never a mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace coms {

// False when the file cannot be opened or read, or is larger than limit bytes.
bool readWholeFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);
// False when the file could not be written whole; the old file is then untouched.
bool replaceWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace coms
