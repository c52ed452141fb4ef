// Undoing an install log, last line first, so files go before the folders holding them and
// subfolders before their parents; a folder that still holds something (a file the user
// added) stays, and so do its parents.
//
// The log is outside input: only "Makedir:" and "Copyfile:" lines with an absolute path free
// of ".." are acted on, and only inside the folders an installation writes (OwnedFolders); a
// line elsewhere is skipped and reported. Below an owned folder every folder is entered
// without following a link, so a link there (one the user made, or a folder swapped for a link
// since) never leads the removal out; nor does a link in the place of an owned folder other
// than the installation folder. A "Copyfile:" path is unlinked, never if it is a folder;
// a "Makedir:" path is removed only when it is a real, empty folder; nothing is made or
// removed as a folder inside the user's shared folders. Makedir lines of the
// folders above an owned one (the chain the installer created) remove them only when empty.
// The first line (the title) is never looked at. Failures are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct InstallState;

struct OwnedFolders {
    // Anything below: the installation folder, the menu folder, the temporary folder.
    std::vector<std::string> trees;
    // The folder and its own entries only: the desktop, the Windows folder, the screen savers'.
    // These are the user's, shared with everything else: only the names an installation of the
    // title writes there go, and only while they still hold what it wrote ("Filesum:" lines).
    struct EntryFolder {
        std::string folder;
        std::string name;  // the one name written there; empty: any name ending in ".desktop"
    };
    std::vector<EntryFolder> entries;
    // The installation folder, which may itself be a link the user chose; every other owned
    // folder is entered without following a link at its name.
    std::string chosen;
};

// The folders the installation of state's title wrote. An uninstaller knows its installation
// folder from its log (the folder of the logged Uninstall.exe, when it bears the title).
OwnedFolders ownedFolders(const InstallState& state);

// Returns the paths of the lines skipped because they lie outside the owned folders.
std::vector<std::string> undoInstallLog(std::string_view log, const OwnedFolders& owned);

}  // namespace setup
