// What the tests that run the real program share: a picture with a known pattern, a settings
// file that shows it, and starting the program in a folder.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/Processes.h"

namespace saverhost_test {

// A picture whose every pixel differs from its neighbours, so any shift shows.
inline uint8_t patternRed(int x, int) { return static_cast<uint8_t>(x * 2); }
inline uint8_t patternGreen(int, int y) { return static_cast<uint8_t>(y * 2 + 10); }
inline uint8_t patternBlue(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) & 0xff); }

// Writes the pattern as a 24-bit bottom-up BMP.
void writePatternBmp(const std::string& path, int width, int height);
// Writes a picture of one colour, 0xRRGGBB, the same way.
void writeSolidBmp(const std::string& path, int width, int height, uint32_t rgb);

// Writes "Rillmere.ini" into folder: the picture list holds only picture, music is off;
// with ripples off the water stays calm and untinted.
void writeSettings(const std::string& folder, const std::string& picture, bool ripples);
// The same with a list of pictures, shown in their order.
void writeSettings(const std::string& folder, const std::vector<std::string>& pictures, bool ripples);

// Starts build/dist/rillmere in folder with args, its output to the files named (standard
// output to /dev/null, the error output where the test's goes, by default); -1 on failure.
pid_t startRillmere(const std::string& folder, std::vector<std::string> args, const std::string& output = "/dev/null",
                    const std::string& errors = "");
using testsupport::waitForExit;

}  // namespace saverhost_test
