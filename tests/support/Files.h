// Whole-file reads and writes for tests. Writing makes the parent folders and throws with the
// reason when the file cannot be written whole; reading answers empty text for a file that
// cannot be read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
// The same for bytes.
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, std::span<const uint8_t> bytes);
// Makes one folder; throws with the reason when it cannot (an existing one included).
void makeFolder(const std::string& path);

}  // namespace testsupport
