#include "screensaver/app/SignalEndedMessage.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace screensaver {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t awaitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    sigaddset(&set, SIGCHLD);
    return set;
}

[[noreturn]] void runInChild(const std::function<void()>& show, pid_t parent, const sigset_t& mask) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);  // the parent died before the line above
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    show();
    _exit(0);
}

}  // namespace

int showMessageEndedBySignal(const std::function<void()>& show) {
    // The signals wait, blocked, for sigwaitinfo below: none can slip in between a check and
    // the wait. SIGCHLD must be delivered, not discarded, for that.
    const sigset_t awaited = awaitedSignals();
    sigset_t previousMask;
    sigprocmask(SIG_BLOCK, &awaited, &previousMask);
    struct sigaction defaultChild {
    }, previousChild{};
    defaultChild.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &defaultChild, &previousChild);

    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) runInChild(show, parent, previousMask);
    int ending = 0;
    if (child < 0) {
        show();  // no child to be had: the box as it is, answered only
    } else {
        setpgid(child, child);  // as the child does, whichever runs first
        for (;;) {
            siginfo_t info{};
            const int signal = sigwaitinfo(&awaited, &info);
            if (signal < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (signal == SIGCHLD) {
                if (waitpid(child, nullptr, WNOHANG) == child) break;
                continue;
            }
            ending = signal;
            kill(-child, SIGTERM);
            kill(child, SIGTERM);
        }
        if (ending == 0 && waitpid(child, nullptr, WNOHANG) == 0) waitpid(child, nullptr, 0);
    }
    sigaction(SIGCHLD, &previousChild, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    return ending;
}

}  // namespace screensaver
