/*
 * Passes extraction's progress and log lines to the two process-wide hooks, returning early when
 * the hook is unset.
 */
#include "coms/pack/PackHooks.h"

#include "coms/pack/PackFile.h"

#include <algorithm>
#include <string>

namespace coms {

ProgressHookFn ProgressHook;
LogHookFn LogHook;

namespace pack_hooks {

void reportProgress(uint64_t written, uint64_t total) {
    if (!ProgressHook) return;
    // A zero total counts as done instead of dividing by zero; 150 written of 100 gives 1.5, cut
    // to 1.0 below.
    double fraction = total == 0 ? 1.0 : static_cast<double>(written) / static_cast<double>(total);
    ProgressHook(static_cast<float>(std::min(fraction, 1.0)));
}

void reportDone() {
    if (ProgressHook) ProgressHook(1.0f);
}

void reportLine(std::string_view kind, std::string_view path) {
    if (!LogHook) return;
    std::string line;
    line.reserve(kind.size() + path.size());
    line.append(kind).append(path);
    LogHook(line, true);
}

}  // namespace pack_hooks
}  // namespace coms
