// Reports from extraction to the process-wide hooks; an unset hook is silent.
#pragma once

#include <cstdint>
#include <string_view>

namespace coms::pack_hooks {

// written ÷ total, never above 1.0 (a damaged total must not look like a finished job).
void reportProgress(uint64_t written, uint64_t total);
void reportDone();
// kind is "Makedir:" or "Copyfile:", path absolute.
void reportLine(std::string_view kind, std::string_view path);

}  // namespace coms::pack_hooks
