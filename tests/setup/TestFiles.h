// Whole-file reads and writes for the installer's tests; writing makes the parent folders.
#pragma once

#include <string>

namespace setup_test {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace setup_test
