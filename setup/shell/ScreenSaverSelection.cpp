#include "setup/shell/ScreenSaverSelection.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Process.h"
#include "setup/params/InstallState.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/LogLine.h"

namespace setup {

void installScreenSaverFile(const InstallState& state, coms::PackFile& pack) {
    const std::string title = state.title.value_or("");
    const std::string saver = state.folders.windows + "/" + state.screenSaverFile;
    createFolderChain(state.folders.windows);
    // A new file is listed before it is written (it appears only whole), so a stopped
    // installation lists it; a file already there becomes ours only once it is replaced.
    const bool existed = platform::isRegularFile(saver);
    if (!existed) logCopyfile(saver);
    const bool replaced = pack.extractEntry(saver.c_str(), state.programEntry) == 1 && pack.lastError().empty();
    if (existed && replaced) logCopyfile(saver);

    platform::DesktopEntry entry;
    entry.name = title;
    entry.exec = {saver, "--root"};
    entry.path = state.installFolder;
    entry.comment = title + " screen saver";
    entry.icon = "preferences-desktop-screensaver";  // the desktop theme's icon for screen savers
    entry.categories = "Screensaver;";
    const std::string file = state.folders.screenSavers + "/" + title + ".desktop";
    createFolderChain(state.folders.screenSavers);
    logCopyfile(file);
    platform::writeDesktopEntry(file, entry);
}

bool startScreenSaverSelection() {
    const std::string settings = platform::findProgram("xscreensaver-settings");
    if (settings.empty()) return false;
    platform::SpawnOptions options;
    options.detached = true;
    return platform::spawnProcess({settings}, options) > 0;
}

}  // namespace setup
