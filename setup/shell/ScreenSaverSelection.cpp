#include "setup/shell/ScreenSaverSelection.h"

#include "coms/pack/PackFile.h"
#include "platform/fs/files.h"
#include "platform/shell/DesktopEntry.h"
#include "platform/shell/Process.h"
#include "setup/params/InstallState.h"
#include "setup/params/MessageText.h"
#include "coms/pack/PackFormat.h"
#include "platform/text/Blanks.h"
#include "setup/shell/FileSums.h"
#include "setup/shell/FolderChain.h"
#include "setup/shell/LogLine.h"

namespace setup {
namespace {

void logProgramSum(const std::string& saver, const coms::PackFile& pack, const std::string& entry) {
    for (const coms::PackRecord& record : pack.records()) {
        if (record.isDirectory == 0 && platform::equalNoCase(coms::pack_format::recordName(record), entry))
            return logFileSum(saver, {record.size, record.checksum});
    }
}

}  // namespace

std::string installScreenSaverFile(const InstallState& state, coms::PackFile& pack) {
    const std::string title = state.title.value_or("");
    const std::string saver = state.folders.windows + "/" + state.screenSaverFile;
    std::string problem;
    // Entered only to refuse a link in the folder's place: the copy itself goes by its path.
    if (!enterOwnedFolder(state.folders.windows, problem)) return problem;
    // A new file is listed before it is written (it appears only whole), so a stopped
    // installation lists it; a file already there becomes ours only once it is replaced.
    const bool existed = platform::isRegularFile(saver);
    if (!existed) logCopyfile(saver);
    logProgramSum(saver, pack, state.programEntry);
    if (pack.extractEntry(saver.c_str(), state.programEntry) != 1)
        return "cannot write " + saver + ": the payload holds no " + state.programEntry;
    if (!pack.lastError().empty()) return pack.lastError();
    if (existed) logCopyfile(saver);

    platform::DesktopEntry entry;
    entry.name = title;
    entry.exec = {saver, "--root"};
    entry.path = state.installFolder;
    entry.comment = title + " screen saver";
    entry.icon = "preferences-desktop-screensaver";  // the desktop theme's icon for screen savers
    entry.categories = "Screensaver;";
    // The category is reserved: the desktops whose daemons read this folder.
    entry.onlyShowIn = "MATE;XFCE;";
    const std::string file = state.folders.screenSavers + "/" + title + ".desktop";
    coms::pack_io::Fd savers = enterOwnedFolder(state.folders.screenSavers, problem);
    if (!savers) return problem;
    logCopyfile(file);
    return writeEntryAt(savers.get(), file, platform::desktopEntryText(entry), 0644);
}

bool startScreenSaverSelection() {
    const std::string settings = platform::findProgram("xscreensaver-settings");
    if (settings.empty()) return false;
    platform::SpawnOptions options;
    options.detached = true;
    return platform::spawnProcess({settings}, options) > 0;
}

}  // namespace setup
