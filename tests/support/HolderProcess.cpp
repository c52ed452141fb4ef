#include "tests/support/HolderProcess.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// One socket pair carries "holding" from the child and "let go" to it; a socket, not a pipe, so
// telling a child that already ended raises no SIGPIPE.
HolderProcess::HolderProcess(std::function<bool()> take, std::function<bool()> letGo) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    child_ = fork();
    if (child_ == 0) {
        close(ends[0]);
        char c = 1;
        if (!take() || send(ends[1], &c, 1, MSG_NOSIGNAL) != 1) _exit(1);
        bool ok = recv(ends[1], &c, 1, 0) == 1 && letGo();
        _exit(ok ? 0 : 2);
    }
    close(ends[1]);
    release_ = ends[0];
    char c;
    holding_ = child_ > 0 && recv(release_, &c, 1, 0) == 1;
}

HolderProcess::~HolderProcess() { release(); }

bool HolderProcess::release() {
    if (release_ >= 0) {
        char c = 1;
        send(release_, &c, 1, MSG_NOSIGNAL);  // a child that already ended is reaped all the same
        close(release_);
        release_ = -1;
    }
    holding_ = false;
    if (child_ <= 0) return false;
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
