// The install worker: the whole installation, in order. It creates the folder chain and the
// uninstaller (whose log then grows with every step), writes the registry entries, extracts the
// payload, copies the screen saver, makes the shortcuts and hands the saver to the desktop.
// Steps do not depend on one another: a failed one does not stop the next, and only what was
// really made is logged (the menu folder and shortcut files always are).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace coms {
class PackFile;
}

namespace setup {

struct InstallState;

struct InstallOutcome {
    bool folderMade = false;
    uint64_t payloadBytes = 0;
    uint64_t bytesWritten = 0;
    bool uninstallerWritten = false;
    std::string extractionProblem;

    // Empty on a complete installation, else what is missing.
    std::string problem() const;
};

// The installation folder the worker will use: the chosen one without trailing "/", with
// "/" + title added unless it already ends in the title (any case).
std::string installationFolder(const std::string& chosen, const std::string& title);

// Empty when a tree of the payload fits below the folder within the path limit.
std::string folderProblem(const std::string& folder, const coms::PackFile& pack);

InstallOutcome runInstallWorker(InstallState& state, coms::PackFile& pack, const std::function<void(float)>& progress);

}  // namespace setup
