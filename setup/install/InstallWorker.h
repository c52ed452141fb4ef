// The install worker: the whole installation, all or nothing. It checks first what can be
// checked (the folder, the free space), then creates the folder chain and the uninstaller
// (whose log grows with every step from then on), writes the registry entries, extracts the
// payload, copies the screen saver, selects it in XScreenSaver and makes the shortcuts. The
// first step that fails ends the installation: everything this run made is undone, last
// first (files, folders, shortcuts, the saver's copy, the XScreenSaver edit, the registry
// values put back), and the outcome says why. What an earlier installation made stays.
#pragma once

#include <functional>
#include <string>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

struct InstallOutcome {
    std::string failure;  // the first failure, with its path and the reason
    std::string kept;     // the files of the user's an upgrade kept, for the closing message

    // Empty on a complete installation, else why it was undone.
    std::string problem() const { return failure; }
};

// The installation folder the worker will use: the chosen one with a leading "~" read as the
// home folder, without trailing "/", with "/" + title added unless it already ends in the
// title (any case).
std::string installationFolder(const std::string& chosen, const std::string& title);

// Empty when a tree of the payload fits below the folder within the path limit.
std::string folderProblem(const std::string& folder, const coms::PackFile& pack);

InstallOutcome runInstallWorker(InstallState& state, coms::PackFile& pack, const std::function<void(float)>& progress);

}  // namespace setup
