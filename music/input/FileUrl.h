// Conversions between file paths and "file://" locations. Paths here use "/" (a "\" in a path
// becomes "/"); a drive letter written "C:" becomes "C|" in a location and back.
#pragma once

#include <cstdint>

#include "music/core/Errors.h"

namespace music {

// 2 for a null argument; 7 when the text cannot hold the location (the length is then the
// needed length without the zero); else 0.
Error FilePathToURL(const char* path, char* text, uint32_t* length);
// 2 for a null argument or a location without "file://" (any case); 7 when too small; else 0.
Error URLToFilePath(const char* location, char* text, uint32_t* length);

}  // namespace music
