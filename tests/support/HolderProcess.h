// A second, real process that takes hold of something (a file lock, a database transaction) and
// keeps it until the test lets go, for testing what another program's hold does to ours.
#pragma once

#include <sys/types.h>

#include <functional>

namespace testsupport {

class HolderProcess {
public:
    // Forks; the child runs take() and, once it answered true, holds until release(), then
    // runs letGo(). The constructor returns when the child holds (or failed: holding() false).
    explicit HolderProcess(
        std::function<bool()> take, std::function<bool()> letGo = [] { return true; });
    // Releases the child if the test did not, and waits for it.
    ~HolderProcess();
    HolderProcess(const HolderProcess&) = delete;
    HolderProcess& operator=(const HolderProcess&) = delete;

    bool holding() const { return holding_; }
    // Lets the child go and waits for its end: true when take and letGo both succeeded.
    bool release();

private:
    pid_t child_ = -1;
    int release_ = -1;  // our end of the socket pair: a byte lets the child go
    bool holding_ = false;
};

}  // namespace testsupport
