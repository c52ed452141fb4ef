// rillmere: the screen saver, with its settings dialog.
#include <string>
#include <vector>

#include "screensaver/app/Entry.h"
#include "screensaver/dialogs/SettingsEntry.h"

int main(int argc, char** argv) {
    return screensaver::runEntry(std::vector<std::string>(argv + 1, argv + argc), screensaver::runSettingsDialog);
}
