// Waiting for a child process the test started.
#pragma once

#include <sys/types.h>

namespace testsupport {

// Waits for the program to end: its exit code, 128 + signal, or -1 when it had to be killed
// after the seconds given.
int waitForExit(pid_t pid, int seconds);

}  // namespace testsupport
