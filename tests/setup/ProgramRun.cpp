/*
 * Forks and runs a program straight from an argument vector, with no shell in between. One path
 * gathers stdout and stderr through a single pipe, then reaps the child for its exit status. The
 * other hands back the process id at once, leaving the wait to the caller.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace setup_test {

namespace {

// argv as execv takes it; the strings must outlive the call.
std::vector<char*> execArguments(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

}  // namespace

RunResult runProgram(const std::vector<std::string>& argv, const std::string& workingFolder) {
    RunResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    std::vector<char*> args = execArguments(argv);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // 126 tells an unusable working folder from 127, a failed exec; _exit keeps the child from
        // running the parent's exit handlers.
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
        execv(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // While the parent holds its own write end, read never sees end of file.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Waiting comes after draining, since a child blocked on a full pipe cannot exit.
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

int startProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args = execArguments(argv);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

}  // namespace setup_test
