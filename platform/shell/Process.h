// Starting other programs: always from an argument vector, never through a shell line, so no
// text from a file or a title can change what runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

struct SpawnOptions {
    std::string workingFolder;  // empty: ours
    bool detached = false;      // own session, standard streams on /dev/null
    bool idle = false;          // lowest scheduling priority (nice 19)
};

// Starts argv[0] (looked up on PATH when it has no "/"). The process id, or -1 when the
// program is not there (a failure after that shows as exit status 127).
pid_t spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits for a started process; its exit status, or -1 when it did not exit normally.
int waitProcess(pid_t pid);

// Full path of an executable found on PATH, "" when there is none.
std::string findProgram(const std::string& name);

}  // namespace platform
