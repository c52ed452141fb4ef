// The program's entry, in the order the saver's objects depend on each other:
//   1. the program's folder into the two folder buffers,
//   2. the frame timer's start,
//   3. the settings tree, loaded (the data folder becomes current when it is known),
//   4. the pack on "pack.dat", found in that current folder,
//   5. the application object,
//   6. the host's create, 7. the host's run,
//   8. destruction: the application, then the pack, then the settings.
// A snapshot run (see Snapshot.h) takes the same road offscreen.
#pragma once

#include <string>
#include <vector>

#include "screensaver/app/ConfigureDialog.h"

namespace screensaver {

// The program folder, and the data folder once the settings are loaded.
struct AppFolders {
    std::string program;
    std::string data;
};

// args: the arguments after the program path; configure: the settings dialog, none in a build
// without one. Answers the exit code: 0, or 1 when a snapshot could not be written, the saver's
// display cannot be opened or configuration was asked for without a dialog, 2 for a bad
// option. -h or --help prints the usage and answers 0.
int runEntry(const std::vector<std::string>& args, ConfigureDialog configure = {});

}  // namespace screensaver
