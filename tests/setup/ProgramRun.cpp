/*
 * Runs child programs for the tests and collects what they write. runProgram forks with either
 * pipes or a pseudo-terminal as the child's output, drains these in the parent until they end, and
 * only then waits for the child. In that order a child with much output cannot block on a full
 * pipe while the parent waits for its exit. startProgram neither reads nor waits.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include "tests/support/TempFolder.h"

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

namespace {

// Reads every fd until all of them end; a pseudo-terminal ends with EIO once the child is gone.
void drain(std::vector<std::pair<int, std::string*>> sources) {
    while (!sources.empty()) {
        std::vector<pollfd> fds;
        for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        // Runs backwards because an ended source is erased in the loop: the indexes still to come
        // keep matching between fds and sources.
        for (size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sources[i].second->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(sources[i].first);
                sources.erase(sources.begin() + static_cast<long>(i));
            }
        }
    }
}

void runChild(std::vector<char*>& args, const std::string& workingFolder) {
    // The folder is entered before execv, so a relative program path is looked up from there. Exit
    // status 126 means the folder could not be entered, 127 that the program could not be run.
    // _exit leaves the parent's copied stdio buffers and exit handlers alone.
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

}  // namespace

RunResult runProgram(const std::vector<std::string>& argv, const std::string& workingFolder, Streams streams) {
    RunResult result;
    std::vector<char*> args = execArguments(argv);
    pid_t pid = -1;
    if (streams == Streams::Terminal) {
        int terminal = -1;
        pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) runChild(args, workingFolder);
        if (pid < 0) return result;
        drain({{terminal, &result.output}});
    } else {
        int out[2], err[2];
        if (pipe(out) != 0) return result;
        if (streams == Streams::Apart && pipe(err) != 0) return result;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(streams == Streams::Apart ? err[1] : out[1], 2);
            for (int fd : {out[0], out[1]}) close(fd);
            if (streams == Streams::Apart)
                for (int fd : {err[0], err[1]}) close(fd);
            runChild(args, workingFolder);
        }
        // A pipe ends only when its last write end is closed; with the parent's own copy open,
        // drain would wait forever. After a failed fork this close ends the pipe at once.
        close(out[1]);
        std::vector<std::pair<int, std::string*>> sources{{out[0], &result.output}};
        if (streams == Streams::Apart) {
            close(err[1]);
            sources.push_back({err[0], &result.errors});
        }
        drain(sources);
    }
    int status = 0;
    // A child killed by a signal has no exit status, so result.status keeps its -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

void writeProgram(const std::string& path, const std::string& bytes) {
    testsupport::writeFile(path, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// A positive result says only that the fork worked: a program that cannot be run shows up as exit
// status 127 when the caller waits for the process.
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
