/*
 * Polls a child with a non-blocking waitpid every 20 ms until a steady-clock deadline, then kills
 * it.
 */
#include "tests/support/Processes.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace testsupport {

int waitForExit(pid_t pid, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    // This wait blocks until the killed child is reaped, so no zombie stays behind.
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace testsupport
