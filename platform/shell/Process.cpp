#include "platform/shell/Process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {

pid_t spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) return -1;
    // Everything the child needs is prepared here: between fork and exec it only makes
    // system calls that are safe in a copy of a threaded process.
    const std::string program = findProgram(argv[0]);
    if (program.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();

    pid_t pid = fork();
    if (pid != 0) return pid;
    if (options.detached) {
        setsid();
        int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3 && null >= 0; ++fd) dup2(null, fd);
        if (null > 2) ::close(null);
    }
    // Lowest priority, but not SCHED_IDLE, which a busy machine could starve for good.
    if (options.idle) setpriority(PRIO_PROCESS, 0, 19);
    if (folder && chdir(folder) != 0) _exit(127);
    execve(program.c_str(), args.data(), environ);
    _exit(127);
}

int waitProcess(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t cut = rest.find(':');
        std::string folder(rest.substr(0, cut));
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (cut == std::string_view::npos) return {};
        rest.remove_prefix(cut + 1);
    }
}

}  // namespace platform
