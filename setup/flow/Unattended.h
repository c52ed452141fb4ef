// Running a mode without any window, for scripts and tests: the licence is taken as accepted,
// the target page's defaults (or the command line's choices) are used, and every problem is
// written to stderr. Exit status 0 on success.
#pragma once

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;
struct LaunchOptions;

int runUnattended(InstallState& state, coms::PackFile& pack, const LaunchOptions& options);

}  // namespace setup
