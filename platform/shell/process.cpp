/*
 * Starts programs through posix_spawnp, waits for them and searches PATH. The options become file
 * actions and attributes that take effect in the child before the program runs, so the caller's
 * own folder, streams and scheduling stay as they are. A process id from spawnProcess can go to
 * waitProcess for its exit status.
 */
#include "platform/shell/process.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {

pid_t spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) return -1;
    // The pointers borrow argv's strings, and the closing null marks the end of the list.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    short flags = 0;
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    if (options.detached) {
        flags |= POSIX_SPAWN_SETSID;
        for (int fd = 0; fd < 3; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (options.idle) {
        flags |= POSIX_SPAWN_SETSCHEDULER;
        posix_spawnattr_setschedpolicy(&attr, SCHED_IDLE);
        // SCHED_IDLE allows only priority 0, which the zeroed param supplies.
        sched_param param{};
        posix_spawnattr_setschedparam(&attr, &param);
    }
    // Attributes have effect only when their flag is set, so the flags are gathered first and
    // stored once.
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so 0 is success and errno isn't consulted.
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int waitProcess(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal caught while waiting isn't a failure, so the wait is repeated.
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t cut = rest.find(':');
        std::string folder(rest.substr(0, cut));
        // Empty PATH entries are skipped, so the current folder isn't searched through them:
        // "/a::/b" tries /a and then /b.
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        // No colon was left, so the folder just tried was the last one.
        if (cut == std::string_view::npos) return {};
        rest.remove_prefix(cut + 1);
    }
}

}  // namespace platform
