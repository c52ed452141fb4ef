// A message box that a termination signal (SIGTERM, SIGINT, SIGHUP) ends.
//
// The box is shown by a child process in a process group of its own (the toolkit may fork
// again to show it); this process waits for the child or for a signal, and a signal takes
// the child's whole group down. The child also goes when this process dies, however it dies.
// Meant to be called before the display is opened: the child is forked from here.
#pragma once

#include <functional>

namespace screensaver {

// show: shows the box and returns once it is answered (run in the child). Returns 0 when it
// was answered, else the number of the signal that ended it.
int showMessageEndedBySignal(const std::function<void()>& show);

}  // namespace screensaver
