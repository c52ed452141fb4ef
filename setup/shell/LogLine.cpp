/*
 * Builds each line as the key directly followed by the path, with no blank between, and passes it
 * to LogHook with true.
 */
#include "setup/shell/LogLine.h"

#include <string>

#include "coms/pack/PackFile.h"

namespace setup {

static void logLine(std::string_view key, std::string_view path) {
    if (!coms::LogHook) return;
    std::string line(key);
    line += path;
    coms::LogHook(line, true);
}

void logMakedir(std::string_view path) { logLine("Makedir:", path); }
void logCopyfile(std::string_view path) { logLine("Copyfile:", path); }

}  // namespace setup
