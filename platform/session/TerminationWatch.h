// The end of the session reaching a Qt program: SIGTERM (logout, shutdown, `kill`), SIGHUP
// (the terminal went away) and SIGINT (Ctrl+C) are turned into a call on the user-interface
// thread, where the program can write what it must keep before it ends. The signal handler
// itself only writes one byte to a pipe.
#pragma once

#include <functional>

class QObject;

namespace platform {

// Installs the handlers once; handler runs on context's thread for each signal that arrives.
// False when the pipe or the handlers could not be set up (the signals then end the program
// as they normally do).
bool watchTermination(QObject* context, std::function<void()> handler);

}  // namespace platform
