// Hands one install-log line ("Makedir:" or "Copyfile:" and an absolute path) to the
// process-wide LogHook; silent while no worker has set it.
#pragma once

#include <string_view>

namespace setup {

void logMakedir(std::string_view path);
void logCopyfile(std::string_view path);

}  // namespace setup
