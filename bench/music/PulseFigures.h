// The engine beside `mpg123 -o pulse` through a private PulseAudio server started for the run:
// CPU and wake-ups (context switches) per second of audio of each playing the same song, and
// the time from the start to the first samples the server's sink receives (read from its
// monitor at 5 ms latency, so a little late for both alike). Prints its figures; false when no
// server could run or a player did not play.
#pragma once

#include <string>

namespace musicbench {

bool PrintPulseFigures(const std::string& song, double seconds);

}  // namespace musicbench
